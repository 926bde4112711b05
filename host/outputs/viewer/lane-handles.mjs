// The handle lanes (brake, power, reverser): a grid line and label per notch, the driver's handle
// dashed under the handle the plug-in commanded, the commanded notch written on each step where
// there is room, and the other run's commanded handle where it differs.
import { SMALL_FONT, gridLine, stepLine, valueTexts } from "./paint.mjs";

const PLOT_TOP = 7;
const PLOT_MARGIN = 14;
// A notch written this far above its line.
const VALUE_RISE = 6;

function notchText(p, lane, v) {
  if (lane.what === "reverser") return v === 1 ? "F 1" : v === 0 ? "N 0" : v === -1 ? "B -1" :
    String(v);
  if (lane.what === "brake" && v === p.run.emergencyNotch) return "EB " + v;
  return String(v);
}

export function drawNotchLane(p, row) {
  const { ctx, run } = p, lane = row.lane;
  const lo = lane.bottom || 0, hi = lane.top;
  const top = row.y + PLOT_TOP, h = row.height - PLOT_MARGIN;
  const yOf = v => top + h - (Math.min(Math.max(v, lo), hi) - lo) / (hi - lo) * h;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "right";
  ctx.textBaseline = "middle";
  for (let v = lo; v <= hi; ++v) gridLine(p, yOf(v), notchText(p, lane, v));
  const stroke = lane.what === "power" ? p.color("power") : lane.what === "brake" ?
    p.color("brake") : p.color("reverser");
  stepLine(p, run.driver[lane.what], yOf, p.color("driver"), true);
  const theirs = p.comparison && p.comparison.theirs.handles[lane.what];
  if (theirs) stepLine(p, theirs, yOf, p.color("theirs"), true);
  stepLine(p, run.handles[lane.what], yOf, stroke, false);
  ctx.fillStyle = stroke;
  valueTexts(p, run.handles[lane.what], v => Math.max(yOf(v) - VALUE_RISE, row.y + VALUE_RISE),
    v => notchText(p, lane, v));
}
