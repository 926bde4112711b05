// The handle lanes (brake, power, reverser): a grid line and label per notch, the driver's handle
// dashed under the handle the plug-in commanded.
import { SMALL_FONT, gridLine, stepLine } from "./paint.mjs";

const PLOT_TOP = 7;
const PLOT_MARGIN = 14;
const REVERSER_STROKE = "#5d4037";
const DRIVER_STROKE = "#555";

function notchText(p, lane, v) {
  if (lane.what === "reverser") return v === 1 ? "F 1" : v === 0 ? "N 0" : "B -1";
  if (lane.what === "brake" && v === p.run.emergencyNotch) return "EB " + v;
  return String(v);
}

export function drawNotchLane(p, lane) {
  const { ctx, run } = p;
  const lo = lane.bottom || 0, hi = lane.top;
  const top = lane.y + PLOT_TOP, h = lane.height - PLOT_MARGIN;
  const yOf = v => top + h - (v - lo) / (hi - lo) * h;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "right";
  ctx.textBaseline = "middle";
  for (let v = lo; v <= hi; ++v) gridLine(p, yOf(v), notchText(p, lane, v));
  const stroke = lane.what === "power" ? p.color("power") : lane.what === "brake" ?
    p.color("brake") : REVERSER_STROKE;
  stepLine(p, run.driver[lane.what], yOf, DRIVER_STROKE, true);
  stepLine(p, run.handles[lane.what], yOf, stroke, false);
}
