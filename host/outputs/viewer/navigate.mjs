// Going from the cursor to the next or previous change of a lane (a value, a command, a call, an
// expectation, a difference), to the next or previous failed expectation, and to what was typed in
// "go to": a frame, or the first frame at a time. Uses nothing of the browser.
import { nextChange, previousChange, frameAtTime } from "./series.mjs";
import { parseGoTo } from "./format.mjs";
import { nextSpanFrame, previousSpanFrame } from "./compare.mjs";
import { callFrame } from "./events.mjs";

// The frames a lane changes on, as a series-like lookup, for the series kinds.
function laneSeries(run, lane) {
  if (lane.kind === "speed") return [run.speed];
  if (lane.kind === "notch") return [run.handles[lane.what]];
  if (lane.kind === "group") return lane.members.map(m => m.slot.series).filter(Boolean);
  if (lane.slot) return [lane.slot.series].filter(Boolean);
  return [];
}

// The first (dir 1) or last (dir -1) of a sorted list of frames after or before f.
function nearestIn(frames, f, dir) {
  let best;
  for (const g of frames) {
    if (dir > 0 && g > f) return g;
    if (dir < 0 && g < f) best = g;
    if (dir < 0 && g >= f) break;
  }
  return best;
}

// The frame of the lane's next (dir 1) or previous (dir -1) change from frame f, or undefined.
export function laneChange(run, comparison, lane, f, dir) {
  if (lane.kind === "calls") return nearestIn(run.calls.map(c => callFrame(run, c)), f, dir);
  if (lane.kind === "expect") return nearestIn(run.expectations.map(e => e.frame), f, dir);
  if (lane.kind === "differences") {
    return comparison ? (dir > 0 ? nextSpanFrame(comparison.frames, f) :
      previousSpanFrame(comparison.frames, f)) : undefined;
  }
  let best;
  for (const s of laneSeries(run, lane)) {
    const g = dir > 0 ? nextChange(s, f) : previousChange(s, f);
    if (g !== undefined && (best === undefined || (dir > 0 ? g < best : g > best))) best = g;
  }
  return best;
}

// The next (dir 1) or previous (dir -1) failed expectation's frame from f, or undefined.
export function failureFrom(run, f, dir) {
  return nearestIn(run.failed.map(e => e.frame).sort((a, b) => a - b), f, dir);
}

// The frame "go to" text names, or a reason it names none.
export function goToFrame(run, text) {
  const where = parseGoTo(text);
  if (!where) return { why: `"${text}" is neither a frame (1234) nor a time (12.5 s, 1:02)` };
  if (where.frame !== undefined) {
    if (where.frame < 1 || where.frame > run.frames) {
      return { why: `frame ${where.frame} is not played: frames run from 1 to ${run.frames}` };
    }
    return { frame: where.frame };
  }
  const f = frameAtTime(run.clock, run.frames, where.ms);
  return f === undefined ? { why: "no frame is at or after that time" } : { frame: f };
}
