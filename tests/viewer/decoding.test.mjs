// The trace page's data decoding (host/outputs/viewer/data.mjs), run in Node as the page runs it.
// Plays scenarios with atshost, each writing its page, its CSV trace and its JSON report; decodes
// the page's #run-data and checks
//   - every cell of the trace: the clock, the speed, the handles, each slot's column (empty on the
//     frames the plug-in left it unwritten) and each "sound[N] host" column;
//   - the expectations: per scenario line, those held and those failed with their messages, as
//     the JSON report gives them;
//   - the host calls: each names the statement on its line, with that statement's arguments;
//   - the cab view (host/outputs/viewer/cab.mjs) of every frame: each value cell is the trace's;
//   - without a host given, what the default host did with each sound (the page shows it) is what
//     the trace of the same run played with --host bve4 says it did;
//   - a page made from two traces (atshost diff) and a run's page against a golden trace: the run
//     read from the trace, cell for cell, and every cell that differs, with both values;
//   - the ruler's ticks, on round times, each where the clock reads its time.
//
//   node decoding.test.mjs ATSHOST SOURCE_DIR OUT_DIR
//
// Sections: the runs and how they are played; a trace's cell as the page has it; the checks of
// each run; the assumed host; the comparisons.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { decodeRun } from "../../host/outputs/viewer/data.mjs";
import { decodeComparison, theirCell, differsAt } from "../../host/outputs/viewer/compare.mjs";
import { indexAt, valueAt, timeAt } from "../../host/outputs/viewer/series.mjs";
import { floatText, KEY_NAMES } from "../../host/outputs/viewer/format.mjs";
import { cabHtml } from "../../host/outputs/viewer/cab.mjs";
import { rulerTicks } from "../../host/outputs/viewer/ticks.mjs";

const [atshost, source, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node decoding.test.mjs ATSHOST SOURCE_DIR OUT_DIR");
  process.exit(2);
}
mkdirSync(out, { recursive: true });
// A run may fail its expectations (1: openBVE calls the demo's plug-in differently); worse is a
// fault of the run itself.
const WORST_STATUS = 1;
// Mismatches shown when a check fails.
const SHOWN = 8;

const RUNS = [
  { name: "demo", scenario: "scenarios/demo.scenario", options: [] },
  { name: "demo-marked", scenario: "scenarios/demo.scenario", options: ["--mark-unwritten"] },
  { name: "demo-openbve", scenario: "scenarios/demo.scenario", options: ["--host", "openbve"] },
  { name: "demo-openbve-marked", scenario: "scenarios/demo.scenario",
    options: ["--host", "openbve", "--mark-unwritten"] },
  // Non-finite and huge speeds, the clock going backwards, key codes past the simulator's names.
  { name: "odd-run", scenario: "tests/browser/fixtures/odd-run.scenario",
    options: ["--mark-unwritten"] },
  { name: "no-frames", scenario: "tests/browser/fixtures/no-frames.scenario", options: [] },
];
// The demo's trace with these cells changed, as a golden trace and as trace B of atshost diff.
const CHANGED = [{ frame: 1200, column: "panel[11]", to: "0" }, { frame: 1201, column: "panel[11]",
  to: "0" }, { frame: 100, column: "speed", to: "7.5" }, { frame: 376, column: "sound[9]",
  to: "2" }];

function runAtshost(args, worst) {
  const played = spawnSync(atshost, args, { encoding: "utf8" });
  const fault = played.error || `exit status ${played.status}: ${played.stderr}`;
  assert.ok(played.status !== null && played.status <= worst, `${atshost} ${args.join(" ")}: ${fault}`);
  return played;
}

function readTrace(path) {
  const [header, ...rows] = readFileSync(path, "utf8").trimEnd().split("\n")
    .map(line => line.split(","));
  return { header, rows };
}

// A page's data element, parsed.
function pageData(html, id) {
  const data = html.match(new RegExp(`<script type="application/json" id="${id}">(.*?)</script>`,
    "s"));
  return data && JSON.parse(data[1]);
}

// Plays a run; returns its decoded page, its trace and its report.
function play(run) {
  const file = ext => join(out, `${run.name}.${ext}`);
  const scenario = join(source, run.scenario);
  runAtshost(["run", scenario, ...run.options, "--html", file("html"), "--trace", file("csv"),
    "--json", file("json")], WORST_STATUS);
  const data = pageData(readFileSync(file("html"), "utf8"), "run-data");
  assert.ok(data, "the page has no #run-data");
  return { page: decodeRun(data), ...readTrace(file("csv")),
    report: JSON.parse(readFileSync(file("json"), "utf8")).scenarios[0],
    lines: readFileSync(scenario, "utf8").split("\n") };
}

// The trace's text of one column on frame f, as read from the decoded page.
function cell(page, column, f) {
  const text = v => (v === null || v === undefined ? "" : String(v));
  switch (column) {
    case "frame": return String(f);
    case "time": return text(timeAt(page.clock, f));
    case "speed": return floatText(valueAt(page.speed, f));
    case "brake": case "power": case "reverser": return text(valueAt(page.handles[column], f));
    case "constantSpeed": return text(valueAt(page.handles.constantSpeed, f));
  }
  const hostColumn = column.endsWith(" host");
  const slot = page.slots.find(s => s.column === column.replace(/ host$/, ""));
  if (!slot) return `no slot for ${column}`;
  if (!hostColumn) return text(valueAt(slot.series, f));
  if (!slot.host) return `no host actions for ${column}`;
  const i = indexAt(slot.host, f);
  return i >= 0 && slot.host.frames[i] === f ? slot.host.texts[i] : "";
}

// The cab view's value cells: data-field or data-slot, and data-value, the trace's text.
function cabCells(html) {
  const cells = {};
  const unescape = v => v.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"')
    .replace(/&amp;/g, "&");
  const valueCell = /data-(?:field|slot)="([^"]*)" data-value="([^"]*)"/g;
  for (const [, name, value] of html.matchAll(valueCell)) cells[name] = unescape(value);
  return cells;
}

function noMismatches(mismatches) {
  assert.deepEqual(mismatches.slice(0, SHOWN), [], `${mismatches.length} mismatches`);
}

// The integer a statement's word stands for: a number, or a key's name.
function statementInteger(word) {
  if (/^-?\d+$/.test(word)) return Number(word);
  const key = KEY_NAMES.indexOf(word);
  return key >= 0 ? key : undefined;
}

// The words a call's statement starts with ("key press" makes a key down and a key up).
function statementVerbs(what) {
  if (what === "key down" || what === "key up") return [what, "key press"];
  if (what === "start") return ["start", "initialize"];
  if (what.startsWith("door ")) return [what, what.replace("door", "doors")];
  return [what];
}

for (const run of RUNS) {
  test(run.name, async t => {
    const { page, header, rows, report, lines } = play(run);

    await t.test("every cell of the trace", () => {
      assert.equal(page.frames, rows.length);
      assert.equal(page.frames, report.frames);
      const mismatches = [];
      for (const row of rows) {
        const f = Number(row[0]);
        header.forEach((column, i) => {
          const decoded = cell(page, column, f);
          if (decoded !== row[i]) {
            mismatches.push(`frame ${f} ${column}: page ${decoded}, trace ${row[i]}`);
          }
        });
      }
      noMismatches(mismatches);
    });

    await t.test("the cab view of every frame shows the trace's row", () => {
      const mismatches = [];
      for (const row of rows) {
        const cells = cabCells(cabHtml(page, Number(row[0])));
        header.forEach((column, i) => {
          const shown = cells[column];
          if (shown !== row[i]) {
            mismatches.push(`frame ${row[0]} ${column}: cab view ${shown}, trace ${row[i]}`);
          }
        });
      }
      noMismatches(mismatches);
    });

    await t.test("a slot for every slot column of the trace, and no other", () => {
      const columns = header.filter(c => /^(panel|sound)\[\d+\]$/.test(c));
      assert.deepEqual(page.slots.map(s => s.column), columns);
      // An assumed host's actions are on the page but not in the trace.
      if (page.hostAssumed) return;
      const hostColumns = header.filter(c => c.endsWith(" host"));
      const acted = page.slots.filter(s => s.host && s.host.frames.length > 0);
      assert.deepEqual(acted.map(s => s.column + " host"), hostColumns);
    });

    await t.test("the ruler's ticks are on round times, each where the clock reads it", () => {
      const mismatches = [];
      for (const view of [{ a: 0, b: page.frames + 1 }, { a: page.frames / 3, b: page.frames / 2 },
        { a: page.frames / 2, b: page.frames / 2 + 6 }]) {
        const ticks = rulerTicks(page, view, 1000, 90, 70);
        for (const { frame, ms } of ticks.times) {
          const before = timeAt(page.clock, Math.floor(frame));
          const after = timeAt(page.clock, Math.ceil(frame));
          if (ticks.step && ms % ticks.step !== 0) mismatches.push(`${ms} ms, step ${ticks.step}`);
          if (!(Math.min(before, after) <= ms && ms <= Math.max(before, after))) {
            mismatches.push(`${ms} ms at frame ${frame}, between ${before} and ${after}`);
          }
        }
        if (view.a === 0 && page.frames > 1 && ticks.times.length < 2) {
          mismatches.push(`${ticks.times.length} ticks over the whole run`);
        }
      }
      noMismatches(mismatches);
    });

    await t.test("the expectations, as the report gives them", () => {
      const byLine = new Map();
      for (const e of page.expectations) {
        assert.ok(e.frame >= 0 && e.frame <= page.frames, `expectation on frame ${e.frame}`);
        const c = byLine.get(e.line) || { held: 0, failed: 0, failures: [] };
        if (e.held) ++c.held; else { ++c.failed; c.failures.push(e.detail); }
        byLine.set(e.line, c);
      }
      assert.deepEqual([...byLine].map(([line, c]) => ({ line, ...c })),
        report.cases.map(({ line, held, failed, failures }) => ({ line, held, failed, failures })));
      assert.deepEqual(page.failed, page.expectations.filter(e => !e.held));
    });

    await t.test("each host call names its statement, with its arguments", () => {
      const mismatches = [];
      let frame = 0;
      for (const c of page.calls) {
        const words = lines[c.line - 1].trim().split(/\s+/);
        const verbs = statementVerbs(c.what).map(v => v.split(" "));
        const verb = verbs.find(v => v.every((w, i) => words[i] === w));
        if (!verb) mismatches.push(`${c.what} on line ${c.line}: "${lines[c.line - 1]}"`);
        words.slice(verb ? verb.length : 0).forEach((w, i) => {
          const n = statementInteger(w);
          if (n !== undefined && c.args[i] !== n) {
            mismatches.push(`${c.what} on line ${c.line}: argument ${i} is ${c.args[i]}, not ${w}`);
          }
        });
        if (c.frame < frame || c.frame > page.frames) {
          mismatches.push(`${c.what} on line ${c.line} after frame ${c.frame}, out of order`);
        }
        if (!(c.x > c.frame && c.x < c.frame + 1)) mismatches.push(`${c.what}: x ${c.x}`);
        frame = c.frame;
      }
      noMismatches(mismatches);
    });
  });
}

// Every cell of a trace as the page of another run shows them: what the assumed host did, or the
// run a page read from a trace.
function cellMismatches(page, header, rows, columns) {
  const mismatches = [];
  for (const row of rows) {
    const f = Number(row[0]);
    header.forEach((column, i) => {
      if (!columns(column)) return;
      const decoded = cell(page, column, f);
      if (decoded !== row[i]) mismatches.push(`frame ${f} ${column}: page ${decoded}, trace ${row[i]}`);
    });
  }
  return mismatches;
}

test("without a host given, the page shows what bve4 did with the sounds", () => {
  const demo = play(RUNS[0]);
  const bve4 = play({ name: "demo-bve4", scenario: "scenarios/demo.scenario",
    options: ["--host", "bve4"] });
  assert.equal(demo.page.host, "bve4");
  assert.ok(demo.page.hostAssumed && !bve4.page.hostAssumed);
  assert.ok(bve4.header.some(c => c.endsWith(" host")));
  noMismatches(cellMismatches(demo.page, bve4.header, bve4.rows, c => c.endsWith(" host")));
});

// The demo's trace with the CHANGED cells, written to path.
function changedTrace(demoCsv, path) {
  const { header, rows } = readTrace(demoCsv);
  for (const c of CHANGED) rows[c.frame - 1][header.indexOf(c.column)] = c.to;
  writeFileSync(path, [header, ...rows].map(r => r.join(",")).join("\n") + "\n");
  return { header, rows };
}

// Each changed cell differs on the page, with both values, and no other.
function checkComparison(comparison, demo, ourLabel) {
  assert.equal(comparison.ourLabel, ourLabel);
  assert.equal(comparison.cells, CHANGED.length);
  assert.equal(comparison.frameCount, new Set(CHANGED.map(c => c.frame)).size);
  const i = column => demo.header.indexOf(column);
  for (const c of CHANGED) {
    assert.ok(differsAt(comparison, c.column, c.frame), `${c.column} on frame ${c.frame}`);
    assert.equal(theirCell(comparison, c.column, c.frame), c.to);
    assert.ok(!differsAt(comparison, c.column, c.frame - 1) ||
      CHANGED.some(d => d.column === c.column && d.frame === c.frame - 1));
  }
  const spans = comparison.spans.map(s => `${s.column} ${s.first}-${s.last}: ${s.theirs}/${s.ours}`);
  assert.deepEqual(spans.sort(), [`panel[11] 1200-1201: 0/${demo.rows[1199][i("panel[11]")]}`,
    `sound[9] 376-376: 2/${demo.rows[375][i("sound[9]")]}`,
    `speed 100-100: 7.5/${demo.rows[99][i("speed")]}`].sort());
}

test("a page of two traces (atshost diff) and a run's page against a golden trace", async t => {
  const demo = play(RUNS[0]);
  const changed = join(out, "changed.csv");
  changedTrace(join(out, "demo.csv"), changed);

  await t.test("diff: trace A read back cell for cell, every difference from B", () => {
    const page = join(out, "diff.html");
    const played = runAtshost(["diff", join(out, "demo.csv"), changed, "--html", page], 1);
    assert.equal(played.status, 1);
    const html = readFileSync(page, "utf8");
    const a = decodeRun(pageData(html, "run-data"));
    assert.equal(a.frames, demo.rows.length);
    noMismatches(cellMismatches(a, demo.header, demo.rows, () => true));
    checkComparison(decodeComparison(pageData(html, "compare-data")), demo, "A");
  });

  await t.test("golden: the run's page marks every cell that differs from the golden trace", () => {
    const page = join(out, "golden.html");
    const played = runAtshost(["run", join(source, RUNS[0].scenario), "--golden", changed,
      "--html", page], 1);
    assert.match(played.stdout, /the trace differs from the golden one: frame 100, column speed/);
    const html = readFileSync(page, "utf8");
    noMismatches(cellMismatches(decodeRun(pageData(html, "run-data")), demo.header, demo.rows,
      () => true));
    checkComparison(decodeComparison(pageData(html, "compare-data")), demo, "this run");
  });

  await t.test("the same traces: no difference, and only the other run's name", () => {
    const page = join(out, "same.html");
    runAtshost(["diff", join(out, "demo.csv"), join(out, "demo.csv"), "--html", page], 0);
    const c = decodeComparison(pageData(readFileSync(page, "utf8"), "compare-data"));
    assert.equal(c.frameCount, 0);
    assert.deepEqual(c.theirs.slots, []);
  });
});

