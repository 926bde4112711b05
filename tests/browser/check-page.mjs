// Opens atshost's trace pages in Debian's headless Chromium and checks what a person would see:
// no console error and no request of any kind; the cab view under the cursor shows exactly the
// trace's row for that frame; zoomed in, the sequence-player burst spreads its host calls and
// sound commands over distinct x positions; a failed expectation is marked red with its line.
// Saves screenshots of the whole page and of the zoomed burst for people to look at.
//
//   node check-page.mjs DEMO.html DEMO.csv FAILING.html SHOTS_DIR [--cab PAGE.html TRACE.csv]...
//                       [--also PAGE.html]...
//
// --cab: another page whose cab view must match its trace, such as the demo played as another
// host calls a plug-in (its "sound[N] host" columns too) or with unwritten slots marked (empty
// cells). --also: a page of an odd run that must open, draw and step without a console error.
//
// Exit status: 0 when every check passed, 1 when one failed, 77 when the browser or
// puppeteer-core is missing (ctest reports that as skipped, not passed).
import { mkdtempSync, readFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const SKIP = 77;
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const WHOLE_RUN_TIMEOUT_MS = 120000;
const VIEWPORT = { width: 1400, height: 900 };
// The demo's burst: the tone's release, three presses of key 0, one of key 2, then keys 8 and 7.
const BURST = { first: 3563, last: 3569 };

const [demoPage, demoCsv, failingPage, shots] = process.argv.slice(2, 6).map(p => resolve(p));
const rest = process.argv.slice(6);
const cabPages = [], alsoPages = [];
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === "--cab") cabPages.push([resolve(rest[++i]), resolve(rest[++i])]);
  else if (rest[i] === "--also") alsoPages.push(resolve(rest[++i]));
}
if (process.argv.length < 6) {
  console.error("usage: node check-page.mjs DEMO.html DEMO.csv FAILING.html SHOTS_DIR " +
    "[--cab PAGE.html TRACE.csv]... [--also PAGE.html]...");
  process.exit(2);
}
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  console.log("SKIP  puppeteer-core is not installed here; tools/setup.sh installs it");
  process.exit(SKIP);
}
if (!existsSync(CHROMIUM)) {
  console.log(`SKIP  no browser at ${CHROMIUM}; tools/setup.sh installs Debian's chromium`);
  process.exit(SKIP);
}

const results = [];
function check(name, ok, detail) {
  results.push({ name, ok });
  console.log(ok ? `PASS  ${name}` : `FAIL  ${name}: ${detail}`);
}

const profile = mkdtempSync(join(tmpdir(), "atshost-browser-"));
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
let browser;
const guard = setTimeout(async () => {
  console.log(`FAIL  the checks did not finish within ${WHOLE_RUN_TIMEOUT_MS} ms`);
  if (browser) browser.process()?.kill("SIGKILL");
  rmSync(profile, { recursive: true, force: true });
  process.exit(1);
}, WHOLE_RUN_TIMEOUT_MS);

// Opens a page and records every console error, uncaught exception and request but its own.
async function open(file) {
  const page = await browser.newPage();
  await page.setViewport(VIEWPORT);
  const problems = [];
  const own = pathToFileURL(file).href;
  await page.setRequestInterception(true);
  page.on("request", request => {
    if (request.url() === own) return request.continue();
    problems.push(`request for ${request.url().slice(0, 120)}`);
    return request.abort();
  });
  page.on("console", m => { if (m.type() === "error") problems.push(`console: ${m.text()}`); });
  page.on("pageerror", e => problems.push(`uncaught: ${e.message}`));
  await page.goto(own, { waitUntil: "load" });
  await page.waitForFunction(() => window.atsViewer !== undefined, { timeout: 10000 });
  return { page, problems };
}

function readCsv(path) {
  const lines = readFileSync(path, "utf8").trimEnd().split("\n");
  const header = lines[0].split(",");
  return { header, rows: lines.slice(1).map(l => l.split(",")) };
}

// Rows worth a look: the first and last, every row where a slot changes (spread over the run),
// and a few fixed others.
function pickRows(csv) {
  const picked = new Set([0, csv.rows.length - 1]);
  const changes = [];
  for (let i = 1; i < csv.rows.length; ++i) {
    if (csv.rows[i].slice(7).join() !== csv.rows[i - 1].slice(7).join()) changes.push(i);
  }
  const every = Math.max(1, Math.floor(changes.length / 16));
  changes.forEach((row, k) => { if (k % every === 0) picked.add(row); });
  for (const f of [BURST.first + 1, BURST.first + 2, BURST.first + 3]) picked.add(f - 1);
  return [...picked].sort((a, b) => a - b).map(i => csv.rows[i]);
}

async function cabValues(page) {
  return page.evaluate(() => {
    const out = {};
    for (const el of document.querySelectorAll(".cab [data-field]")) {
      out[el.dataset.field] = el.dataset.value;
    }
    for (const el of document.querySelectorAll(".cab [data-slot]")) {
      out[el.dataset.slot] = el.dataset.value;
    }
    return out;
  });
}

// Puts the cursor on frame f the way a person would: the pointer near it, then the arrow keys.
async function moveCursorTo(page, f) {
  await page.evaluate(f => window.atsViewer.setView(f - 10, f + 10), f);
  const from = f > 1 ? f - 1 : f + 1;
  const at = await page.evaluate(f => ({ x: window.atsViewer.xOf(f),
    y: window.atsViewer.canvasTop() + 40 }), from);
  await page.mouse.move(at.x, at.y);
  await page.mouse.click(at.x, at.y);  // focuses the timeline for the keys
  await page.keyboard.press(f > 1 ? "ArrowRight" : "ArrowLeft");
  await page.waitForFunction(f => window.atsViewer.cursor() === f &&
    document.querySelector('.cab [data-field="frame"]')?.dataset.value === String(f),
  { timeout: 5000 }, f);
}

// The cab view under the cursor is the trace's row, column for column.
async function checkCab(what, page, csvPath) {
  const csv = readCsv(csvPath);
  const fieldOf = { frame: "frame", time: "time", speed: "speed", brake: "brake",
    power: "power", reverser: "reverser", constantSpeed: "constantSpeed" };
  const mismatches = [];
  const rows = pickRows(csv);
  for (const row of rows) {
    const f = Number(row[0]);
    await moveCursorTo(page, f);
    const cab = await cabValues(page);
    csv.header.forEach((column, i) => {
      const shown = cab[fieldOf[column] || column];
      if (shown !== row[i]) mismatches.push(`frame ${f} ${column}: cab shows ${shown}, trace ${row[i]}`);
    });
  }
  check(`${what}: cab view matches the trace's ${csv.header.length} columns on ${rows.length} frames`,
    mismatches.length === 0, mismatches.slice(0, 8).join("; "));
}

try {
  browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
    userDataDir: profile, timeout: 30000 });

  // The demo: nothing but the page itself is loaded, and nothing complains.
  const { page, problems } = await open(demoPage);
  await page.screenshot({ path: join(shots, "demo.png"), fullPage: true });
  check("demo page: no console error and no request", problems.length === 0, problems.join("; "));

  await checkCab("demo page", page, demoCsv);

  // Zoom into the burst with the wheel, as a person would, from the whole run.
  await page.keyboard.press("0");
  const lanes = await page.evaluate(() => window.atsViewer.lanes());
  const callsLane = lanes.find(l => l.kind === "calls");
  // The pointer is kept on the burst as a person would, since a pixel of the whole run is
  // several frames wide.
  const burstAt = () => page.evaluate((f, y) => ({ x: window.atsViewer.xOf(f),
    y: window.atsViewer.canvasTop() + y, plot: window.atsViewer.plot(),
    zoomed: window.atsViewer.view().a > 0 }), (BURST.first + BURST.last) / 2,
  callsLane.y + callsLane.height / 2);
  const aim = async () => {
    let at = await burstAt();
    const middle = at.plot.left + at.plot.width / 2;
    if (at.zoomed && Math.abs(at.x - middle) > at.plot.width / 6) {
      // Drag the burst back to the middle of the plot.
      await page.mouse.move(at.x, at.y);
      await page.mouse.down();
      await page.mouse.move(middle, at.y, { steps: 6 });
      await page.mouse.up();
      await new Promise(r => setTimeout(r, 20));
      at = await burstAt();
    }
    await page.mouse.move(at.x, at.y);
  };
  // What the page last drew, once any drawing it has scheduled is done.
  const spread = async () => page.evaluate(async b => {
    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
    const d = window.atsViewer.drawn();
    const calls = d.calls.filter(c => c.frame >= b.first && c.frame < b.last).map(c => c.x);
    const marks = d.marks.filter(m => m.frame > b.first && m.frame <= b.last);
    const bySlot = {};
    for (const m of marks) (bySlot[m.slot + m.kind] ||= []).push(m.x);
    return { calls, bySlot, view: window.atsViewer.view() };
  }, BURST);
  const minGap = xs => {
    const s = [...xs].sort((a, b) => a - b);
    let gap = Infinity;
    for (let i = 1; i < s.length; ++i) gap = Math.min(gap, s[i] - s[i - 1]);
    return gap;
  };
  const before = await spread();
  for (let i = 0; i < 60; ++i) {
    const now = await spread();
    if (now.view.b - now.view.a <= BURST.last - BURST.first + 6) break;
    await aim();
    await page.mouse.wheel({ deltaY: -400 });
    await new Promise(r => setTimeout(r, 20));
  }
  const after = await spread();
  await page.screenshot({ path: join(shots, "demo-burst.png"), fullPage: true });
  const markGaps = Object.values(after.bySlot).map(minGap);
  check("demo burst: whole run puts its host calls within a few pixels",
    minGap(before.calls) < 3, `closest calls ${minGap(before.calls).toFixed(1)} px apart`);
  check(`demo burst: zoomed in, its ${after.calls.length} host calls are apart`,
    after.calls.length >= 10 && minGap(after.calls) >= 8,
    `${after.calls.length} calls, closest ${minGap(after.calls).toFixed(1)} px apart, ` +
    `view ${JSON.stringify(after.view)}`);
  check("demo burst: zoomed in, each slot's sound commands are apart",
    markGaps.length >= 4 && Math.min(...markGaps) >= 8,
    `closest ${Math.min(...markGaps).toFixed(1)} px over ${markGaps.length} slot commands`);
  await page.close();

  // A run with a failed expectation: listed with its line, and marked red on the timeline.
  const failing = await open(failingPage);
  const seen = await failing.page.evaluate(() => {
    const listed = [...document.querySelectorAll(".failures li")].map(li => li.textContent);
    const mark = window.atsViewer.drawn().expectations.find(e => !e.held);
    if (!mark) return { listed };
    const canvas = document.querySelector("canvas");
    const box = canvas.getBoundingClientRect();
    const dpr = canvas.width / box.width;
    const px = canvas.getContext("2d").getImageData(Math.round((mark.x + 3) * dpr),
      Math.round(mark.y * dpr), 1, 1).data;
    return { listed, mark, pixel: [...px] };
  });
  const expected = "failing-expectation.scenario:5: expected sound[9]=1, got 0";
  check("failed expectation: listed with its line",
    seen.listed.length === 1 && seen.listed[0].endsWith(expected), JSON.stringify(seen.listed));
  const red = seen.pixel && seen.pixel[0] > 180 && seen.pixel[1] < 80 && seen.pixel[2] < 80;
  check("failed expectation: marked red on its frame, naming line 5",
    seen.mark && seen.mark.line === 5 && red, JSON.stringify(seen));
  check("failing page: no console error and no request", failing.problems.length === 0,
    failing.problems.join("; "));
  await failing.page.close();

  for (const file of alsoPages) {
    const odd = await open(file);
    await odd.page.focus(".timeline");
    for (const key of ["End", "ArrowLeft", "+", "Home", "ArrowRight", "-", "0"]) {
      await odd.page.keyboard.press(key);
    }
    await odd.page.evaluate(() => new Promise(r => requestAnimationFrame(() =>
      requestAnimationFrame(r))));
    const name = file.split("/").pop();
    check(`${name}: opens, draws and steps with no console error and no request`,
      odd.problems.length === 0, odd.problems.join("; "));
    await odd.page.close();
  }

  for (const [file, csv] of cabPages) {
    const other = await open(file);
    const name = file.split("/").pop();
    await checkCab(name, other.page, csv);
    check(`${name}: no console error and no request`, other.problems.length === 0,
      other.problems.join("; "));
    await other.page.close();
  }
} catch (e) {
  check("pages open and respond", false, e.stack || String(e));
} finally {
  clearTimeout(guard);
  if (browser) await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
const failedCount = results.filter(r => !r.ok).length;
console.log(`${results.length - failedCount} passed, ${failedCount} failed`);
console.log(`screenshots: ${join(shots, "demo.png")}, ${join(shots, "demo-burst.png")}`);
process.exit(failedCount ? 1 : 0);
