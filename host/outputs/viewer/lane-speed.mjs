// The speed lane: a grid of round speeds, the speed as a line (a min/max stroke per pixel where
// frames crowd, a dot per frame zoomed far in, with its value where there is room), the other
// run's speed dashed where it differs, and non-finite speeds as red ticks along the top.
import { indexAt, valueAt, speedRange } from "./series.mjs";
import { floatText } from "./format.mjs";
import { SMALL_FONT, niceStep, gridLine, stepLine, valueTexts } from "./paint.mjs";

// The scale reaches at least this speed, so a standing train is drawn at the bottom of a scale.
const LEAST_TOP_SPEED = 10;
const GRID_PARTS = 4;
// Steps added up may fall a hair short of the top of the scale, which still gets its line.
const STEP_SLACK = 1e-9;
// Speeds this large are written as powers of ten on the grid.
const EXPONENT_FROM = 1e6;
const PLOT_TOP = 10;
const PLOT_MARGIN = 16;
// Pixels per frame from which each frame's speed gets a dot.
const DOTS_FROM = 12;
const DOT = 4;
const CROWDED_LINE_WIDTH = 1.5;
// A value written above its line by this much.
const VALUE_RISE = 8;
// The red tick of a non-finite speed, its least width, and the room its label needs.
const TICK_HEIGHT = 7;
const TICK_LEAST = 2;
const TICK_LABEL_SPACING = 30;
const TICK_LABEL_DX = 3;
const TICK_LABEL_DY = 16;

function gridText(v) {
  return Math.abs(v) >= EXPONENT_FROM ? v.toExponential(1).replace("e+", "e") : String(v);
}

// A min/max stroke per pixel column, joined through each column's middle, from the stored
// buckets where they are coarse enough.
function crowdedSpeed(p, yOf) {
  const { ctx, vp, run } = p;
  const px = vp.plotWidth(), from = vp.view.a, span = vp.view.b - from;
  ctx.strokeStyle = p.color("ink");
  ctx.lineWidth = CROWDED_LINE_WIDTH;
  ctx.beginPath();
  let prev = null;
  for (let c = 0; c < px; ++c) {
    const m = speedRange(run.speed, from + c / px * span, from + (c + 1) / px * span);
    if (!m) { prev = null; continue; }
    const x = vp.plotLeft() + c + 0.5;
    if (prev) { ctx.moveTo(x - 1, yOf(prev)); ctx.lineTo(x, yOf((m[0] + m[1]) / 2)); }
    ctx.moveTo(x, yOf(m[1]) - 0.5);
    ctx.lineTo(x, yOf(m[0]) + 0.5);
    prev = (m[0] + m[1]) / 2;
  }
  ctx.stroke();
}

// The speed as a step line, with a dot on every frame when frames are far apart.
function sparseSpeed(p, yOf) {
  const { ctx, vp, run } = p;
  stepLine(p, run.speed, yOf, p.color("ink"), false);
  if (vp.plotWidth() / (vp.view.b - vp.view.a) < DOTS_FROM) return;
  ctx.fillStyle = p.color("ink");
  for (let f = Math.max(1, Math.ceil(vp.view.a)); f <= Math.min(run.frames, vp.view.b); ++f) {
    const v = valueAt(run.speed, f);
    if (isFinite(v)) ctx.fillRect(vp.xOf(f) - DOT / 2, yOf(v) - DOT / 2, DOT, DOT);
  }
  ctx.fillStyle = p.color("muted");
  valueTexts(p, run.speed, v => yOf(v) - VALUE_RISE, v => (isFinite(v) ? floatText(v) : ""));
}

// Non-finite speeds have no height: a red tick at the top names them. Where there are some, every
// change in view is looked at, hundreds of thousands on a long run, so the loop reads nothing twice.
function nonFiniteTicks(p, row) {
  if (!p.run.speed.nonFinite) return;
  const { ctx, vp } = p;
  const { frames, values } = p.run.speed;
  ctx.fillStyle = p.color("fail");
  ctx.font = SMALL_FONT;
  ctx.textAlign = "left";
  const viewEnd = vp.view.b, count = values.length;
  let lastLabel = -Infinity;
  for (let i = Math.max(indexAt(p.run.speed, vp.view.a), 0); i < count && frames[i] <= viewEnd;
    ++i) {
    const v = values[i];
    if (isFinite(v)) continue;
    const next = i + 1 < count ? frames[i + 1] : vp.full.b;
    const x0 = Math.max(vp.xOf(frames[i]), vp.plotLeft());
    const x1 = Math.min(vp.xOf(next), vp.plotRight());
    ctx.fillRect(x0, row.y + 1, Math.max(x1 - x0, TICK_LEAST), TICK_HEIGHT);
    if (x0 - lastLabel > TICK_LABEL_SPACING) {
      ctx.fillText(floatText(v), x0 + TICK_LABEL_DX, row.y + TICK_LABEL_DY);
      lastLabel = x0;
    }
  }
}

export function drawSpeedLane(p, row) {
  const { ctx, vp } = p, lane = row.lane;
  const theirs = p.comparison && p.comparison.theirs.speed;
  const low = lane.low, high = Math.max(lane.high, LEAST_TOP_SPEED);
  const step = niceStep(high - low, GRID_PARTS);
  const lo = Math.floor(low / step) * step, hi = Math.ceil(high / step) * step;
  const top = row.y + PLOT_TOP, h = row.height - PLOT_MARGIN;
  const yOf = v => top + h - (Math.min(Math.max(v, lo), hi) - lo) / (hi - lo) * h;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "right";
  ctx.textBaseline = "middle";
  for (let v = lo; v <= hi + STEP_SLACK; v += step) gridLine(p, yOf(v), gridText(v));
  if (theirs) stepLine(p, theirs, yOf, p.color("theirs"), true);
  if (vp.framesPerPixel() > 1) crowdedSpeed(p, yOf); else sparseSpeed(p, yOf);
  nonFiniteTicks(p, row);
}
