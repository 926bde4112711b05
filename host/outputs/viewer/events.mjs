// The run's events, in the order of their frames, each a line of text to search: the host's
// calls, the plug-in's sound commands and what the host did with them, lamp changes, commanded
// handle changes, the expectations and, against another run, the differences. Made once, when
// first wanted; a search gives the events whose text holds the words typed. Uses nothing of the
// browser.
import { SOUND_CONTINUE } from "./data.mjs";
import { callText, commandText } from "./format.mjs";

export const EVENT_KINDS = ["call", "command", "host", "lamp", "handle", "held", "failed",
  "differs"];
const KIND = Object.fromEntries(EVENT_KINDS.map((k, i) => [k, i]));

// A call is seen on the frame after it: there its effect shows, and the cab view lists it.
export function callFrame(run, c) { return Math.min(Math.max(c.frame + 1, 1), run.frames); }

function slotName(s) { return s.named ? ` · ${s.name}` : ""; }

// Every event of the run and of the comparison, by frame (in the order added within a frame).
export function buildEvents(run, comparison) {
  const list = [];
  const add = (frame, kind, text, lane) => list.push({ frame, kind: KIND[kind], text, lane });
  for (const c of run.calls) add(callFrame(run, c), "call", `${callText(c)} · line ${c.line}`,
    "calls");
  for (const what of ["brake", "power", "reverser"]) {
    const s = run.handles[what];
    s.frames.forEach((f, i) => { if (f >= 1) add(f, "handle", `${what}=${s.values[i]}`, what); });
  }
  for (const s of run.slots) {
    const { frames, values } = s.series || { frames: [], values: [] };
    if (s.sound) {
      frames.forEach((f, i) => {
        const v = values[i];
        if (v === SOUND_CONTINUE) return;
        add(Math.max(f, 1), "command", `${s.column}=${commandText(v)}${slotName(s)}`, s.column);
      });
    } else if (s.lamp) {
      frames.forEach((f, i) => {
        if (f >= 1) add(f, "lamp", `${s.column}=${values[i] ?? "unwritten"}${slotName(s)}`,
          s.column);
      });
    }
    if (s.host) {
      s.host.frames.forEach((f, i) => add(f, "host",
        `${s.column} ${run.host}: ${s.host.texts[i]}${slotName(s)}`, s.column));
    }
  }
  for (const e of run.expectations) {
    if (e.held) add(e.frame, "held", `held · line ${e.line}: ${e.text}`, "expect");
    else add(e.frame, "failed", `failed · ${e.detail}`, "expect");
  }
  if (comparison) {
    for (const s of comparison.spans) {
      add(s.first, "differs", `differs · ${spanText(comparison, s)}`, "differences");
    }
  }
  // Stable: within a frame, events stay in the order added.
  const order = list.map((e, i) => i).sort((a, b) => list[a].frame - list[b].frame || a - b);
  const frames = new Float64Array(order.length), kinds = new Uint8Array(order.length);
  const texts = new Array(order.length), lanes = new Array(order.length);
  order.forEach((k, i) => {
    frames[i] = list[k].frame;
    kinds[i] = list[k].kind;
    texts[i] = list[k].text;
    lanes[i] = list[k].lane;
  });
  return { frames, kinds, texts, lanes, lower: null, count: order.length };
}

// A difference as the list writes it: "frames 12 to 15, panel[11]: golden 0, this run 1".
export function spanText(c, s) {
  const frames = s.first === s.last ? `frame ${s.first}` : `frames ${s.first} to ${s.last}`;
  if (s.column === "frame") return `${frames}: only in ${s.ours !== null ? c.ourLabel : c.theirLabel}`;
  const shown = v => (v === null ? "(no such column)" : v === "" ? "(not written)" : v);
  const ours = `${c.ourLabel} ${shown(s.ours)}`, theirs = `${c.theirLabel} ${shown(s.theirs)}`;
  return `${frames}, ${s.column}: ${c.theirsFirst ? theirs + ", " + ours : ours + ", " + theirs}`;
}

// The indices of the events whose text holds the query (case aside), in order; all for none.
export function searchEvents(events, query) {
  const q = query.trim().toLowerCase();
  if (!q) {
    const all = new Int32Array(events.count);
    for (let i = 0; i < all.length; ++i) all[i] = i;
    return all;
  }
  if (!events.lower) events.lower = events.texts.map(t => t.toLowerCase());
  const hits = [];
  for (let i = 0; i < events.count; ++i) if (events.lower[i].includes(q)) hits.push(i);
  return Int32Array.from(hits);
}

// Of the hits (indices into events, in order), the position of the last on or before frame f,
// or -1.
export function hitAtOrBefore(events, hits, f) {
  let lo = 0, hi = hits.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (events.frames[hits[mid]] <= f) lo = mid + 1; else hi = mid;
  }
  return lo - 1;
}
