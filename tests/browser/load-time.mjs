// For bench.sh: how long headless Chromium takes to open each trace page (from the request to the
// first drawing of the page's script) and to redraw it over the whole run and zoomed in, one line
// per figure as "NAME: VALUE UNIT". A figure, not a test: nothing here passes or fails.
//
//   node load-time.mjs NAME=PAGE.html ...
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const RUNS = 3;  // the best of three, as the machine may be busy

let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  console.error("load-time.mjs: puppeteer-core is not installed; tools/setup.sh test installs it");
  process.exit(1);
}
const profile = mkdtempSync(join(tmpdir(), "atshost-bench-"));
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
  userDataDir: profile });
try {
  for (const spec of process.argv.slice(2)) {
    const [name, file] = spec.split("=");
    let load = Infinity, whole = Infinity, zoomed = Infinity;
    for (let i = 0; i < RUNS; ++i) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1400, height: 900 });
      const started = Date.now();
      await page.goto(pathToFileURL(resolve(file)).href, { waitUntil: "load" });
      await page.waitForFunction(() => window.atsViewer !== undefined, { timeout: 60000 });
      load = Math.min(load, Date.now() - started);
      const redraw = await page.evaluate(() => {
        const v = window.atsViewer, time = (a, b) => {
          const t = performance.now();
          v.setView(a, b);
          return performance.now() - t;
        };
        const mid = v.frames / 2;
        return { whole: time(0, v.frames + 1), zoomed: time(mid - 10, mid + 10) };
      });
      whole = Math.min(whole, redraw.whole);
      zoomed = Math.min(zoomed, redraw.zoomed);
      await page.close();
    }
    console.log(`trace page load in headless chromium, ${name}: ${load} ms`);
    console.log(`trace page redraw, ${name}, whole run: ${whole.toFixed(1)} ms`);
    console.log(`trace page redraw, ${name}, 20 frames: ${zoomed.toFixed(1)} ms`);
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
