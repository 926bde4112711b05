// The trace page's data decoding (host/outputs/viewer/data.mjs), run in Node as the page runs it.
// Plays scenarios with atshost, each writing its page, its CSV trace and its JSON report; decodes
// the page's #run-data and checks
//   - every cell of the trace: the clock, the speed, the handles, each slot's column (empty on the
//     frames the plug-in left it unwritten) and each "sound[N] host" column;
//   - the expectations: per scenario line, those held and those failed with their messages, as
//     the JSON report gives them;
//   - the host calls: each names the statement on its line, with that statement's arguments;
//   - the cab view (host/outputs/viewer/cab.mjs) of every frame: each value cell is the trace's.
//
//   node decoding.test.mjs ATSHOST SOURCE_DIR OUT_DIR
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { decodeRun } from "../../host/outputs/viewer/data.mjs";
import { indexAt, valueAt, timeAt } from "../../host/outputs/viewer/series.mjs";
import { floatText, KEY_NAMES } from "../../host/outputs/viewer/format.mjs";
import { cabHtml } from "../../host/outputs/viewer/cab.mjs";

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

// Plays a run; returns its decoded page, its trace and its report.
function play(run) {
  const file = ext => join(out, `${run.name}.${ext}`);
  const scenario = join(source, run.scenario);
  const played = spawnSync(atshost, ["run", scenario, ...run.options, "--html", file("html"),
    "--trace", file("csv"), "--json", file("json")], { encoding: "utf8" });
  const fault = played.error || `exit status ${played.status}: ${played.stderr}`;
  assert.ok(played.status !== null && played.status <= WORST_STATUS,
    `${atshost} ${run.scenario}: ${fault}`);
  const html = readFileSync(file("html"), "utf8");
  const data = html.match(/<script type="application\/json" id="run-data">(.*?)<\/script>/s);
  assert.ok(data, "the page has no #run-data");
  const [header, ...rows] = readFileSync(file("csv"), "utf8").trimEnd().split("\n")
    .map(line => line.split(","));
  return { page: decodeRun(JSON.parse(data[1])), header, rows,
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
      const hostColumns = header.filter(c => c.endsWith(" host"));
      const acted = page.slots.filter(s => s.host && s.host.frames.length > 0);
      assert.deepEqual(acted.map(s => s.column + " host"), hostColumns);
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
