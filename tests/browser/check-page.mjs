// Opens atshost's trace pages in Debian's headless Chromium and checks what a person would see and
// do (page-checks.mjs): no console error and no request of any kind; the time ruler on the first
// screen; the cab view under the cursor exactly the trace's row for that frame; a pinned cursor, the
// next change on a lane, a search of the events and two markers, each against the trace; the URL
// reopening the same place; the wheel; the demo's burst zoomed in; a failed expectation marked red
// with its line; a run against a golden trace and two traces compared, each difference marked; a
// tap on a phone. Saves screenshots for people to look at.
//
//   node check-page.mjs DEMO.html DEMO.csv FAILING.html SHOTS_DIR [--cab PAGE.html TRACE.csv]...
//                       [--also PAGE.html]... [--compared PAGE.html FRAME COLUMN]...
//
// --cab: another page whose cab view must match its trace, such as the demo played as another
// host calls a plug-in (its "sound[N] host" columns too) or with unwritten slots marked (empty
// cells). --also: a page of an odd run that must open, draw and step without a console error.
// --compared: a page against another run (a golden trace, or atshost diff's trace B) that differs
// in one cell, on FRAME in COLUMN.
//
// Exit status: 0 when every check passed, 1 when one failed, 77 when the browser or
// puppeteer-core is missing (ctest reports that as skipped, not passed).
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import * as checks from "./page-checks.mjs";

const SKIP = 77;
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const WHOLE_RUN_TIMEOUT_MS = 170000;
const DESKTOP = { width: 1400, height: 900 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
// The demo's frames the markers go on: just after key F's press, and traction enabled.
const KEY_F_FRAME = 64, TRACTION_FRAME = 376;

if (process.argv.length < 6) {
  console.error("usage: node check-page.mjs DEMO.html DEMO.csv FAILING.html SHOTS_DIR " +
    "[--cab PAGE.html TRACE.csv]... [--also PAGE.html]... [--compared PAGE.html FRAME COLUMN]...");
  process.exit(2);
}
const [demoPage, demoCsv, failingPage, shots] = process.argv.slice(2, 6).map(p => resolve(p));
const rest = process.argv.slice(6);
const cabPages = [], alsoPages = [], comparedPages = [];
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === "--cab") cabPages.push([resolve(rest[++i]), resolve(rest[++i])]);
  else if (rest[i] === "--also") alsoPages.push(resolve(rest[++i]));
  else if (rest[i] === "--compared") {
    comparedPages.push({ file: resolve(rest[++i]), frame: Number(rest[++i]), column: rest[++i] });
  }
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

// Opens a page (a file, or a file's URL with a fragment) and records every console error,
// uncaught exception and request but its own.
async function open(target, viewport = DESKTOP) {
  const url = target.startsWith("file:") ? target : pathToFileURL(target).href;
  const own = url.split("#")[0];
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  await page.setRequestInterception(true);
  page.on("request", request => {
    if (request.url().split("#")[0] === own) return request.continue();
    problems.push(`request for ${request.url().slice(0, 120)}`);
    return request.abort();
  });
  page.on("console", m => { if (m.type() === "error") problems.push(`console: ${m.text()}`); });
  page.on("pageerror", e => problems.push(`uncaught: ${e.message}`));
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.atsViewer !== undefined, { timeout: 10000 });
  await checks.settle(page);
  return { page, problems };
}
const name = file => file.split("/").pop();
const clean = (what, problems) => check(`${what}: no console error and no request`,
  problems.length === 0, problems.join("; "));

try {
  browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
    userDataDir: profile, timeout: 30000 });

  const demo = await open(demoPage);
  const page = demo.page;
  await page.screenshot({ path: join(shots, "demo.png") });
  await checks.checkKeysFromLoad(check, page);
  await checks.checkRuler(check, "demo", page, DESKTOP);
  await checks.checkCab(check, "demo page", page, demoCsv);
  await checks.checkPinnedCursor(check, page);
  await checks.checkNextChange(check, page, demoCsv, "panel[11]");
  await checks.checkNextChange(check, page, demoCsv, "panel[1]");
  await checks.checkSearch(check, page, demoCsv, "sound[9]", "1");
  await page.screenshot({ path: join(shots, "demo-search.png") });
  await checks.checkMarkers(check, open, page, demoCsv, KEY_F_FRAME, TRACTION_FRAME);
  await checks.checkWheel(check, page);
  await checks.checkBurst(check, page, () => page.screenshot({ path: join(shots, "demo-burst.png") }));
  clean("demo page", demo.problems);
  await page.close();

  const phone = await open(demoPage, PHONE);
  await phone.page.screenshot({ path: join(shots, "demo-phone.png") });
  await checks.checkRuler(check, "demo on a phone", phone.page, PHONE);
  await checks.checkTap(check, phone.page);
  await phone.page.screenshot({ path: join(shots, "demo-phone-cab.png") });
  clean("demo page on a phone", phone.problems);
  await phone.page.close();

  // A run with a failed expectation: listed with its line, marked red on the timeline, and f
  // goes to it.
  const failing = await open(failingPage);
  await failing.page.evaluate(() => window.atsViewer.reveal("expect"));
  await failing.page.keyboard.press("f");
  await checks.settle(failing.page);
  const seen = await failing.page.evaluate(() => {
    const listed = [...document.querySelectorAll(".failures li")].map(li => li.textContent);
    const mark = window.atsViewer.drawn().expectations.find(e => !e.held);
    if (!mark) return { listed };
    const canvas = document.querySelector(".lanes canvas");
    const dpr = canvas.width / canvas.getBoundingClientRect().width;
    const top = document.querySelector(".lanes").scrollTop;
    const px = canvas.getContext("2d").getImageData(Math.round((mark.x + 3) * dpr),
      Math.round((mark.y - top) * dpr), 1, 1).data;
    return { listed, mark, pixel: [...px], cursor: window.atsViewer.cursor() };
  });
  const expected = "failing-expectation.scenario:5: expected sound[9]=1, got 0";
  check("failed expectation: listed with its line",
    seen.listed.length === 1 && seen.listed[0].endsWith(expected), JSON.stringify(seen.listed));
  const red = seen.pixel && seen.pixel[0] > 180 && seen.pixel[1] < 80 && seen.pixel[2] < 80;
  check("failed expectation: marked red on its frame, naming line 5, and f goes to it",
    seen.mark && seen.mark.line === 5 && red && seen.cursor === seen.mark.frame,
    JSON.stringify(seen));
  clean("failing page", failing.problems);
  await failing.page.close();

  for (const c of comparedPages) {
    const compared = await open(c.file);
    await checks.checkDifference(check, name(c.file), compared.page, c.frame, c.column);
    await compared.page.screenshot({ path: join(shots, name(c.file).replace(".html", ".png")) });
    clean(name(c.file), compared.problems);
    await compared.page.close();
  }

  for (const file of alsoPages) {
    const odd = await open(file);
    for (const key of ["End", "ArrowLeft", "+", "Home", "ArrowRight", "-", "0", "n", "N", "f",
      "m", "j", "Enter", "h", "?", "Escape"]) {
      await odd.page.keyboard.press(key);
    }
    await checks.settle(odd.page);
    check(`${name(file)}: opens, draws and steps with no console error and no request`,
      odd.problems.length === 0, odd.problems.join("; "));
    await odd.page.close();
  }

  for (const [file, csv] of cabPages) {
    const other = await open(file);
    await checks.checkCab(check, name(file), other.page, csv);
    clean(name(file), other.problems);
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
console.log(`screenshots: ${shots}/demo.png, demo-burst.png, demo-phone.png, ...`);
process.exit(failedCount ? 1 : 0);
