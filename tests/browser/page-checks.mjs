// The checks check-page.mjs makes of a trace page open in headless Chromium, each as a person
// would use the page (the pointer, the keys, touch) and each against the CSV trace of the same
// run: check(name, ok, detail) records one result.
//
// Sections: the trace and the page's helpers; the cab view; the ruler and the keys from load; the
// pinned cursor; next change; search; markers and the URL; the wheel; the burst; differences;
// touch.
import { readFileSync } from "node:fs";

// The demo's burst: the tone's release, three presses of key 0, one of key 2, then keys 8 and 7.
export const BURST = { first: 3563, last: 3569 };

export function readCsv(path) {
  const lines = readFileSync(path, "utf8").trimEnd().split("\n");
  const header = lines[0].split(",");
  const rows = lines.slice(1).map(l => l.split(","));
  const at = (f, column) => rows[f - 1][header.indexOf(column)];
  // The frames after `from` on which column changes, in order.
  const changes = (column, from = 1) => {
    const out = [];
    for (let f = from + 1; f <= rows.length; ++f) if (at(f, column) !== at(f - 1, column)) out.push(f);
    return out;
  };
  return { header, rows, at, changes };
}

// Waits until what the page has scheduled is drawn.
export const settle = page => page.evaluate(() => new Promise(r =>
  requestAnimationFrame(() => requestAnimationFrame(r))));

const cabFrame = page => page.evaluate(() =>
  Number(document.querySelector('.cab [data-field="frame"]')?.dataset.value));

async function cabValues(page) {
  return page.evaluate(() => {
    const out = {};
    for (const el of document.querySelectorAll(".cab [data-field]")) out[el.dataset.field] = el.dataset.value;
    for (const el of document.querySelectorAll(".cab [data-slot]")) out[el.dataset.slot] = el.dataset.value;
    return out;
  });
}

// The middle of a lane's row in the window, its label's x and where frame f's span is.
async function laneAt(page, id) {
  await page.evaluate(id => window.atsViewer.reveal(id), id);
  return page.evaluate(id => {
    const v = window.atsViewer, row = v.lanes().find(r => r.id === id);
    return row && { y: row.y + row.height / 2, label: v.plot().left - 40 };
  }, id);
}
const frameX = (page, f) => page.evaluate(f => window.atsViewer.xOf(f + 0.5), f);

// Puts the cursor on frame f the way a person would: a click on the frame before, then →.
async function moveCursorTo(page, f) {
  await page.evaluate(f => window.atsViewer.setView(f - 10, f + 10), f);
  const from = f > 1 ? f - 1 : f + 1;
  const y = await page.evaluate(() => window.atsViewer.canvasTop() + 40);
  await page.mouse.click(await frameX(page, from), y);
  await page.keyboard.press(f > 1 ? "ArrowRight" : "ArrowLeft");
  await page.waitForFunction(f => window.atsViewer.cursor() === f &&
    document.querySelector('.cab [data-field="frame"]')?.dataset.value === String(f),
  { timeout: 5000 }, f);
}

// Rows worth a look: the first and last, rows where a slot changes (spread over the run), and
// the burst's.
function pickRows(csv) {
  const picked = new Set([0, csv.rows.length - 1]);
  const changes = [];
  for (let i = 1; i < csv.rows.length; ++i) {
    if (csv.rows[i].slice(7).join() !== csv.rows[i - 1].slice(7).join()) changes.push(i);
  }
  const every = Math.max(1, Math.floor(changes.length / 16));
  changes.forEach((row, k) => { if (k % every === 0) picked.add(row); });
  for (const f of [BURST.first + 1, BURST.first + 2, BURST.first + 3]) picked.add(f - 1);
  return [...picked].filter(i => i < csv.rows.length).sort((a, b) => a - b).map(i => csv.rows[i]);
}

// The cab view under the cursor is the trace's row, column for column.
export async function checkCab(check, what, page, csvPath) {
  const csv = readCsv(csvPath);
  const fieldOf = { frame: "frame", time: "time", speed: "speed", brake: "brake",
    power: "power", reverser: "reverser", constantSpeed: "constantSpeed",
    reserved: "constantSpeed" };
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

// The ruler is on the first screen, with ticks, and stays there while the lanes scroll.
export async function checkRuler(check, what, page, size) {
  const seen = async () => {
    await settle(page);
    return page.evaluate(() => ({ box: window.atsViewer.rulerBox(),
      ticks: window.atsViewer.ticks().times.length }));
  };
  const first = await seen();
  await page.evaluate(() => window.atsViewer.reveal("expect"));
  const scrolled = await seen();
  const inScreen = s => s.box.top >= 0 && s.box.bottom <= size.height && s.box.height > 0 &&
    s.box.width > size.width / 2;
  check(`${what}: the time ruler is on the first screen at ${size.width}x${size.height}, ticked, ` +
    `and stays while the lanes scroll`, inScreen(first) && first.ticks >= 2 &&
    scrolled.box.top === first.box.top && scrolled.ticks >= 2, JSON.stringify({ first, scrolled }));
}

// Keys work from the page's load, before anything is clicked.
export async function checkKeysFromLoad(check, page) {
  await page.keyboard.press("?");
  const shown = await page.evaluate(() => !document.querySelector(".help").hidden &&
    document.querySelector(".help").textContent.includes("next change on the selected lane"));
  await page.keyboard.press("Escape");
  const hidden = await page.evaluate(() => document.querySelector(".help").hidden);
  check("keys work from load: ? lists the shortcuts, Esc closes them", shown && hidden,
    JSON.stringify({ shown, hidden }));
}

// A click pins the cursor; moving the pointer over the lanes to the cab view previews other frames
// but leaves the cab view on the pinned one.
export async function checkPinnedCursor(check, page) {
  const f = 2000;
  await page.evaluate(() => window.atsViewer.setView(0, window.atsViewer.frames + 1));
  const y = await page.evaluate(() => window.atsViewer.canvasTop() + 60);
  const x = await frameX(page, f);
  await page.mouse.click(x, y);
  await settle(page);
  const pinned = await page.evaluate(() => window.atsViewer.cursor());
  const cab = await page.evaluate(() => document.querySelector(".cab").getBoundingClientRect().toJSON());
  await page.mouse.move(x + 60, y + 30, { steps: 4 });
  const hovering = await page.evaluate(() => window.atsViewer.hover());
  await page.mouse.move(cab.left + cab.width / 2, cab.top + 80, { steps: 12 });
  await settle(page);
  const after = { cursor: await page.evaluate(() => window.atsViewer.cursor()),
    hover: await page.evaluate(() => window.atsViewer.hover()), cab: await cabFrame(page) };
  check("a pinned cursor stays when the pointer moves over the lanes to the cab view",
    pinned === f && hovering !== null && hovering !== f && after.cursor === f && after.cab === f &&
    after.hover === null, JSON.stringify({ pinned, hovering, after }));
}

// Next and previous change on a lane selected by a click on its label land on the frames the
// trace says, from the first frame: n to each change in turn (staying on the last), then Shift+N
// back to the one before.
export async function checkNextChange(check, page, csvPath, column) {
  const csv = readCsv(csvPath);
  const lane = await laneAt(page, column);
  await page.mouse.click(lane.label, lane.y);
  await page.keyboard.press("Home");
  const changes = csv.changes(column).slice(0, 3);
  const expected = [...changes, changes[changes.length - 1]];
  if (changes.length >= 2) expected.push(changes[changes.length - 2]);
  const seen = [];
  for (const key of [...changes.map(() => "n"), "n", ...(changes.length >= 2 ? ["N"] : [])]) {
    await page.keyboard.press(key);
    await settle(page);
    seen.push(await page.evaluate(() => window.atsViewer.cursor()));
  }
  const selected = await page.evaluate(() => window.atsViewer.selected());
  check(`next and previous change on ${column}: frames ${expected.join(", ")}, as the trace says`,
    changes.length > 0 && selected === column && seen.join() === expected.join(),
    JSON.stringify({ selected, seen, expected }));
}

// A search of the events finds a command on its frame, the list goes to the timeline and back.
export async function checkSearch(check, page, csvPath, column, value) {
  const csv = readCsv(csvPath);
  const frames = csv.rows.filter(r => r[csv.header.indexOf(column)] === value).map(r => Number(r[0]));
  await page.keyboard.press("Home");
  await page.keyboard.press("/");
  await page.keyboard.type(`${column}=${value}`);
  await page.keyboard.press("Enter");
  await page.waitForFunction(f => window.atsViewer.cursor() === f, { timeout: 5000 }, frames[0])
    .catch(() => {});
  await settle(page);
  const found = await page.evaluate(() => ({ cursor: window.atsViewer.cursor(),
    rows: [...document.querySelectorAll(".drawer .vrow")].map(r => r.textContent) }));
  const cab = await cabValues(page);
  // And back: the cursor moved on, the list shows the hit at or before it.
  await page.keyboard.press("Escape");
  await page.evaluate(f => window.atsViewer.setView(f - 5, f + 5), frames[0] + 3);
  await page.keyboard.press("ArrowRight");
  await settle(page);
  const current = await page.evaluate(() => document.querySelector(".drawer .vrow.current")?.textContent);
  check(`search finds ${column}=${value} on frame ${frames[0]}, as the trace has it, both ways`,
    found.cursor === frames[0] && found.rows.length >= 1 &&
    found.rows[0].startsWith(String(frames[0])) && cab[column] === value &&
    !!current && current.startsWith(String(frames[0])),
    JSON.stringify({ found, trace: frames.slice(0, 3), cab: cab[column], current }));
}

// Two markers dropped with m give the time and frames between them as the trace has them; the
// URL then reopens the same place.
export async function checkMarkers(check, browserOpen, page, csvPath, a, b) {
  const csv = readCsv(csvPath);
  await page.evaluate(() => document.querySelector("[data-tab=markers]").click());
  for (const f of [a, b]) {
    await page.focus(".goto input");
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    await page.keyboard.type(String(f));
    await page.keyboard.press("Enter");
    await page.keyboard.press("m");
  }
  await settle(page);
  const text = await page.evaluate(() => document.querySelector(".marker-difference")?.textContent);
  const m = text && text.match(/: (-?[\d.]+) s(?:, [^,]*)?, (-?\d+) frames?$/);
  const ms = Number(csv.at(b, "time")) - Number(csv.at(a, "time"));
  check(`the marker difference equals the trace's times (${a} to ${b})`,
    !!m && Math.round(Number(m[1]) * 1000) === ms && Number(m[2]) === b - a,
    JSON.stringify({ text, ms, frames: b - a }));

  await new Promise(r => setTimeout(r, 400));  // the fragment is kept a moment after a change
  const before = await page.evaluate(() => ({ url: location.href, view: window.atsViewer.view(),
    cursor: window.atsViewer.cursor(), markers: window.atsViewer.markers() }));
  const again = await browserOpen(before.url);
  const after = await again.page.evaluate(() => ({ view: window.atsViewer.view(),
    cursor: window.atsViewer.cursor(), markers: window.atsViewer.markers() }));
  await again.page.close();
  const near = (x, y) => Math.abs(x - y) < 0.02;
  check("the URL keeps the view, the cursor and the markers: the link reopens the same place",
    before.url.includes("#") && near(after.view.a, before.view.a) &&
    near(after.view.b, before.view.b) && after.cursor === before.cursor &&
    JSON.stringify(after.markers) === JSON.stringify(before.markers),
    JSON.stringify({ before, after }));
}

// The wheel scrolls the lanes; it zooms with Ctrl or over the ruler.
export async function checkWheel(check, page) {
  await page.evaluate(() => {
    window.atsViewer.setView(0, window.atsViewer.frames + 1);
    document.querySelector(".lanes").scrollTop = 0;
  });
  const state = () => page.evaluate(() => ({ span: window.atsViewer.view().b -
    window.atsViewer.view().a, scroll: document.querySelector(".lanes").scrollTop }));
  const start = await state();
  const y = await page.evaluate(() => window.atsViewer.canvasTop() + 200);
  const x = await frameX(page, 1800);
  await page.mouse.move(x, y);
  await page.mouse.wheel({ deltaY: 300 });
  await settle(page);
  const plain = await state();
  const ruler = await page.evaluate(() => window.atsViewer.rulerBox());
  await page.mouse.move(x, ruler.top + ruler.height / 2);
  await page.mouse.wheel({ deltaY: -300 });
  await settle(page);
  const overRuler = await state();
  await page.mouse.move(x, y);
  await page.keyboard.down("Control");
  await page.mouse.wheel({ deltaY: -100 });
  await page.keyboard.up("Control");
  await settle(page);
  const ctrl = await state();
  check("the wheel scrolls the lanes, and zooms over the ruler or with Ctrl",
    plain.span === start.span && plain.scroll > start.scroll && overRuler.span < plain.span &&
    ctrl.span < overRuler.span, JSON.stringify({ start, plain, overRuler, ctrl }));
}

// Zoomed in with the wheel over the ruler, the burst spreads its host calls and sound commands
// apart; over the whole run they are one mark with their count, which the tooltip lists.
export async function checkBurst(check, page, shot) {
  await page.keyboard.press("0");
  await settle(page);
  await page.evaluate(() => window.atsViewer.reveal("calls"));
  const crowded = await page.evaluate(b => window.atsViewer.drawn().calls
    .filter(c => c.lastFrame >= b.first && c.frame < b.last), BURST);
  const crowd = crowded.find(c => c.count >= 10);
  const lane = await laneAt(page, "calls");
  let listed = 0;
  if (crowd) {
    await page.mouse.move(await page.evaluate(x => x + document.querySelector(".lanes canvas")
      .getBoundingClientRect().left, crowd.x + 2), lane.y);
    await settle(page);
    listed = await page.evaluate(() => document.querySelector(".tooltip").querySelectorAll("div").length);
  }
  check("demo burst: over the whole run its host calls are one mark with their count, " +
    "listed in the tooltip", !!crowd && listed >= 10, JSON.stringify({ crowded, listed }));

  const ruler = await page.evaluate(() => window.atsViewer.rulerBox());
  for (let i = 0; i < 60; ++i) {
    const view = await page.evaluate(() => window.atsViewer.view());
    if (view.b - view.a <= BURST.last - BURST.first + 6) break;
    await page.mouse.move(await frameX(page, (BURST.first + BURST.last) / 2), ruler.top + 20);
    await page.mouse.wheel({ deltaY: -400 });
    await new Promise(r => setTimeout(r, 20));
  }
  // The calls lane in sight, then the burst's sound lanes: the tone's and the sequence player's.
  const drawnIn = (id, b) => page.evaluate((id, b) => {
    window.atsViewer.setView(b.first - 1, b.last + 1);
    window.atsViewer.reveal(id);
    return window.atsViewer.drawn();
  }, id, b);
  const calls = (await drawnIn("calls", BURST)).calls
    .filter(c => c.frame >= BURST.first && c.frame < BURST.last);
  const bySlot = {};
  for (const m of (await drawnIn("sound[11]", BURST)).marks) {
    if (m.frame > BURST.first && m.frame <= BURST.last) (bySlot[m.slot + m.kind] ||= []).push(m.x);
  }
  const after = { calls, bySlot };
  await shot();
  const minGap = xs => {
    const s = [...xs].sort((a, b) => a - b);
    let gap = Infinity;
    for (let i = 1; i < s.length; ++i) gap = Math.min(gap, s[i] - s[i - 1]);
    return gap;
  };
  const single = after.calls.every(c => c.count === 1 || c.count === 2);
  const gaps = Object.values(after.bySlot).map(minGap);
  check(`demo burst: zoomed in, its ${after.calls.length} host calls are apart`,
    after.calls.length >= 6 && single && minGap(after.calls.map(c => c.x)) >= 8,
    JSON.stringify(after.calls.map(c => [c.x, c.count])));
  check("demo burst: zoomed in, each slot's sound commands are apart",
    gaps.length >= 4 && Math.min(...gaps) >= 8, `closest ${Math.min(...gaps)} over ${gaps.length}`);
}

// A run compared with another: the differing cell is marked on its frame and lane, listed, and
// shown in the cab view with the other run's value; d goes to it.
export async function checkDifference(check, what, page, frame, column) {
  await page.keyboard.press("Home");
  await page.keyboard.press("d");
  await settle(page);
  const cursor = await page.evaluate(() => window.atsViewer.cursor());
  await page.evaluate(f => window.atsViewer.setView(f - 20, f + 20), frame);
  await page.evaluate(c => window.atsViewer.reveal(c), column);
  await settle(page);
  const marked = await page.evaluate(() => window.atsViewer.drawn().differences);
  const theirs = await page.evaluate(c => document.querySelector(`.cab [data-theirs="${c}"]`)
    ?.textContent, column);
  await page.evaluate(() => document.querySelector("[data-tab=differences]").click());
  await settle(page);
  const listed = await page.evaluate(() => [...document.querySelectorAll(".drawer .vrow")]
    .map(r => r.textContent));
  check(`${what}: the changed cell is marked on frame ${frame} and lane ${column}, listed, and ` +
    "in the cab view", cursor === frame && marked.some(d => d.lane === column &&
    d.first <= frame && frame <= d.last) && marked.some(d => d.lane === "differences") &&
    !!theirs && listed.some(l => l.includes(`frame ${frame}, ${column}`)),
  JSON.stringify({ cursor, marked, theirs, listed: listed.slice(0, 3) }));
}

// On a phone: a tap pins the frame under the finger; the cab view opens in its drawer.
export async function checkTap(check, page) {
  // Zoomed in enough that every frame is a few pixels wide, so a tap names one frame.
  const f = 1500;
  await page.evaluate(f => window.atsViewer.setView(f - 40, f + 40), f);
  const y = await page.evaluate(() => window.atsViewer.canvasTop() + 50);
  const x = await frameX(page, f);
  await page.touchscreen.tap(x, y);
  await settle(page);
  const expected = await page.evaluate(x => {
    const v = window.atsViewer, left = v.plot().left, view = v.view();
    return Math.floor(view.a + (x - left) / v.plot().width * (view.b - view.a) + 1e-6);
  }, x);
  const cursor = await page.evaluate(() => window.atsViewer.cursor());
  await page.evaluate(() => document.querySelector(".cab-toggle").click());
  await new Promise(r => setTimeout(r, 300));
  const cab = await page.evaluate(() => {
    const box = document.querySelector(".cab").getBoundingClientRect();
    return { left: box.left, right: box.right, frame: Number(document.querySelector(
      '.cab [data-field="frame"]').dataset.value) };
  });
  check(`touch: a tap at 390 px pins frame ${expected} under the finger; the cab view opens on it`,
    cursor === expected && expected === f && cab.frame === cursor && cab.left >= 0 &&
    cab.right <= 391, JSON.stringify({ cursor, expected, cab }));
}
