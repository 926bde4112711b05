// Reading a comparison with another run (#compare-data: the golden trace of `atshost run
// --golden`, or trace B of `atshost diff`): the spans of frames over which each column differs,
// their union, and the other run's series of the columns that differ. Uses nothing of the browser.
import { indexAt, valueAt, timeAt } from "./series.mjs";
import { decodeSeries } from "./data.mjs";
import { floatText } from "./format.mjs";

// The spans' first frames, searchable: the index of the last span starting at or before f.
function lastStartingBy(starts, f) {
  let lo = 0, hi = starts.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (starts[mid] <= f) lo = mid + 1; else hi = mid;
  }
  return lo - 1;
}

// Spans as two sorted arrays, merged where they touch or overlap.
function union(spans) {
  const sorted = spans.map(s => [s.first, s.last]).sort((a, b) => a[0] - b[0]);
  const first = [], last = [];
  for (const [a, b] of sorted) {
    if (last.length && a <= last[last.length - 1] + 1) {
      last[last.length - 1] = Math.max(last[last.length - 1], b);
    } else {
      first.push(a);
      last.push(b);
    }
  }
  return { first: Float64Array.from(first), last: Float64Array.from(last) };
}

// Whether frame f lies in one of the merged spans.
export function inSpans(spans, f) {
  const i = lastStartingBy(spans.first, f);
  return i >= 0 && f <= spans.last[i];
}

// The first merged span starting after f, or the one holding f + 1: its first frame after f.
export function nextSpanFrame(spans, f) {
  const i = lastStartingBy(spans.first, f);
  if (i >= 0 && f + 1 <= spans.last[i]) return f + 1;
  return i + 1 < spans.first.length ? spans.first[i + 1] : undefined;
}

export function previousSpanFrame(spans, f) {
  const i = lastStartingBy(spans.first, f - 1);
  if (i < 0) return undefined;
  return Math.min(spans.last[i], f - 1);
}

// The comparison of the page's data with the run it is compared with, or null for none.
export function decodeComparison(data) {
  if (!data) return null;
  const spans = data.spans.map(([column, first, last, ours, theirs]) =>
    ({ column: data.columns[column], first, last, ours, theirs }));
  const byColumn = new Map();
  for (const s of spans) {
    if (!byColumn.has(s.column)) byColumn.set(s.column, []);
    byColumn.get(s.column).push(s);
  }
  const merged = new Map();
  for (const [column, list] of byColumn) merged.set(column, union(list));
  const theirs = decodeSeries(data.series, data.theirFrames);
  return {
    ourLabel: data.ourLabel, theirLabel: data.theirLabel, theirsFirst: data.theirsFirst,
    ofTraces: data.ofTraces,
    ourFile: data.ourFile,
    theirFile: data.theirFile, ourFrames: data.ourFrames, theirFrames: data.theirFrames,
    cells: data.cells, frameCount: data.frames, columns: data.columns, spans,
    spansLeftOut: data.spansLeftOut, byColumn: merged, frames: union(spans), theirs,
    theirSlots: new Map(theirs.slots.map(s => [s.column, s])),
  };
}

// The merged spans over which any of the columns differ (a lane shows one or several).
export function spansOf(comparison, columns) {
  if (!comparison) return null;
  const lists = columns.map(c => comparison.byColumn.get(c)).filter(Boolean);
  if (lists.length === 0) return null;
  if (lists.length === 1) return lists[0];
  const all = [];
  for (const l of lists) l.first.forEach((a, i) => all.push({ first: a, last: l.last[i] }));
  return union(all);
}

// The other run's cell of a trace column on frame f, as the trace writes it, or undefined where
// the comparison does not carry that column (it does not differ there).
export function theirCell(comparison, column, f) {
  const t = comparison.theirs;
  const text = v => (v === null || v === undefined ? "" : String(v));
  if (column === "time") return t.clock ? text(timeAt(t.clock, f)) : undefined;
  if (column === "speed") return t.speed ? floatText(valueAt(t.speed, f)) : undefined;
  // Traces older than the constant-speed column's name call it "reserved".
  const handle = { brake: "brake", power: "power", reverser: "reverser",
    constantSpeed: "constantSpeed", reserved: "constantSpeed" }[column];
  if (handle) return t.handles[handle] ? text(valueAt(t.handles[handle], f)) : undefined;
  const host = column.endsWith(" host");
  const slot = comparison.theirSlots.get(column.replace(/ host$/, ""));
  if (!slot) return undefined;
  if (!host) return slot.series ? text(valueAt(slot.series, f)) : undefined;
  if (!slot.host) return undefined;
  const i = indexAt(slot.host, f);
  return i >= 0 && slot.host.frames[i] === f ? slot.host.texts[i] : "";
}

// Whether column differs on frame f.
export function differsAt(comparison, column, f) {
  const spans = comparison && comparison.byColumn.get(column);
  return !!spans && inSpans(spans, f);
}
