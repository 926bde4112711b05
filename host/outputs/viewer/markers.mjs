// Markers: frames a person names ("key press 9 F", "Traction enabled on"), and the time and frames
// between any two ("key press 9 F to Traction enabled on: 4.216 s, 264 frames"). A new marker is
// named after what happens on its frame. Uses nothing of the browser.
import { timeAt, valueAt } from "./series.mjs";
import { callText, durationText, counted } from "./format.mjs";

// The most markers kept, and the longest name (the URL keeps them).
export const MOST_MARKERS = 50;
export const LONGEST_NAME = 80;

// What happens on frame f, as a marker's name: a key pressed just before it, a lamp that changes
// on it, or the first call made just before it; else "marker N".
export function markerName(run, f, n) {
  const before = run.calls.filter(c => c.frame === f - 1);
  const down = before.find(c => c.what === "key down");
  if (down) {
    const up = before.some(c => c.what === "key up" && c.args[0] === down.args[0]);
    return up ? callText(down).replace("key down", "key press") : callText(down);
  }
  for (const s of run.slots) {
    if (!s.lamp || !s.series) continue;
    const v = valueAt(s.series, f), was = valueAt(s.series, f - 1);
    if (v !== was && (v === 0 || v === 1)) return `${s.name} ${v ? "on" : "off"}`;
  }
  if (before.length) return callText(before[0]);
  return `marker ${n}`;
}

// Adds a marker on frame f (none twice on one frame); the markers stay in frame order.
export function addMarker(markers, f, name) {
  if (markers.some(m => m.frame === f) || markers.length >= MOST_MARKERS) return markers;
  return markers.concat([{ frame: f, name: name.slice(0, LONGEST_NAME) }])
    .sort((a, b) => a.frame - b.frame);
}

// "A to B: 4.216 s, 264 frames", from a to b.
export function markerDifference(run, a, b) {
  const ms = timeAt(run.clock, b.frame) - timeAt(run.clock, a.frame);
  return `${a.name} to ${b.name}: ${durationText(ms)}, ${counted(b.frame - a.frame, "frame")}`;
}
