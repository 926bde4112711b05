// The time axis under the lanes: a tick on round frame counts, each with its time and frame.
import { timeAt } from "./series.mjs";
import { timeText } from "./format.mjs";
import { LABEL_WIDTH } from "./viewport.mjs";
import { AXIS_HEIGHT } from "./lanes.mjs";
import { AXIS_FONT, TINY_FONT, niceStep } from "./paint.mjs";

const AXIS_STROKE = "#444";
// The axis line sits this far into its band; ticks are this long, their texts below them.
const LINE_DY = 4;
const TICK = 4;
const TIME_DY = 6;
const FRAME_DY = 19;
// About one tick per this many pixels, and never fewer than this many ticks.
const PIXELS_PER_TICK = 110;
const LEAST_TICKS = 2;

// The y of the axis line on a canvas of that height.
export function axisLineY(canvasHeight) { return canvasHeight - AXIS_HEIGHT + LINE_DY; }

export function drawAxis(p, canvasHeight) {
  const { ctx, vp, run } = p;
  const y0 = axisLineY(canvasHeight);
  const px = vp.plotWidth(), span = vp.view.b - vp.view.a;
  ctx.strokeStyle = AXIS_STROKE;
  ctx.beginPath();
  ctx.moveTo(LABEL_WIDTH, y0);
  ctx.lineTo(LABEL_WIDTH + px, y0);
  ctx.stroke();
  const step = Math.max(1, niceStep(span, Math.max(LEAST_TICKS, Math.floor(px / PIXELS_PER_TICK))));
  // The time the view covers, from its first to its last frame played, decides the digits.
  const frames = run.frames;
  const spanMs = Math.abs(timeAt(run.clock, Math.min(frames, Math.max(1, Math.floor(vp.view.b)))) -
    timeAt(run.clock, Math.max(1, Math.min(frames, Math.ceil(vp.view.a)))));
  ctx.font = AXIS_FONT;
  ctx.textAlign = "center";
  ctx.textBaseline = "top";
  for (let f = Math.ceil(vp.view.a / step) * step; f <= vp.view.b; f += step) {
    if (f < 1 || f > frames) continue;
    const x = vp.xOf(f);
    ctx.beginPath();
    ctx.moveTo(x, y0);
    ctx.lineTo(x, y0 + TICK);
    ctx.stroke();
    ctx.fillStyle = p.color("ink");
    ctx.fillText(timeText(timeAt(run.clock, f), run.runMs, spanMs), x, y0 + TIME_DY);
    ctx.fillStyle = p.color("muted");
    ctx.font = TINY_FONT;
    ctx.fillText("frame " + f, x, y0 + FRAME_DY);
    ctx.font = AXIS_FONT;
  }
}
