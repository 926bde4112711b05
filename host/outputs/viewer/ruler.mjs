// The time ruler fixed above the lanes: ticks on round times with their labels, a row of round
// frame numbers under them, where the clock jumps or goes back, the failed expectations and the
// differences from the other run as small marks along its foot, the markers as named flags, and
// the pinned cursor's and the pointer's frame and time.
import { timeAt } from "./series.mjs";
import { tickText, timeText } from "./format.mjs";
import { rulerTicks } from "./ticks.mjs";
import { AXIS_FONT, TINY_FONT, SMALL_FONT, fitText } from "./paint.mjs";

export const RULER_HEIGHT = 48;
// Rows: the time labels' middle, the ticks from and to, the frame numbers' middle.
const TIME_Y = 10;
const TICK_TOP = 18;
const TICK_BOTTOM = 26;
const FRAME_Y = 34;
const FOOT = 44;
const FOOT_MARK = 4;
// The least room between two labels' starts, for times and for frame numbers.
const TIME_SPACING = 96;
const FRAME_SPACING = 72;
// A flag's box: its padding and how far its name may run.
const FLAG_PAD = 3;
const FLAG_HEIGHT = 13;
const FLAG_NAME = 120;

function flag(p, x, y, text, color, maxWidth) {
  const { ctx, vp } = p;
  ctx.font = TINY_FONT;
  const shown = fitText(ctx, text, maxWidth);
  const w = ctx.measureText(shown).width + 2 * FLAG_PAD;
  const left = Math.min(Math.max(x - w / 2, vp.plotLeft() - w / 2), vp.width - w - 1);
  ctx.fillStyle = color;
  ctx.fillRect(left, y, w, FLAG_HEIGHT);
  ctx.fillStyle = "#ffffff";
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  ctx.fillText(shown, left + FLAG_PAD, y + FLAG_HEIGHT / 2 + 0.5);
}

function footMarks(p, frames, color) {
  const { ctx, vp } = p;
  ctx.fillStyle = color;
  let last = -Infinity;
  for (const f of frames) {
    if (f < vp.view.a || f > vp.view.b) continue;
    const x = Math.round(vp.xOf(f));
    if (x === last) continue;
    last = x;
    ctx.beginPath();
    ctx.moveTo(x - FOOT_MARK, FOOT);
    ctx.lineTo(x + FOOT_MARK, FOOT);
    ctx.lineTo(x, FOOT - FOOT_MARK - 1);
    ctx.fill();
  }
}

// Draws the ruler on its own canvas context; returns the ticks drawn (for tests).
export function drawRuler(p, markers) {
  const { ctx, vp, run } = p;
  ctx.fillStyle = p.color("paper");
  ctx.fillRect(0, 0, vp.width, RULER_HEIGHT);
  ctx.strokeStyle = p.color("line");
  ctx.beginPath();
  ctx.moveTo(0, RULER_HEIGHT - 0.5);
  ctx.lineTo(vp.width, RULER_HEIGHT - 0.5);
  ctx.stroke();
  const ticks = rulerTicks(run, vp.view, vp.plotWidth(), TIME_SPACING, FRAME_SPACING);
  ctx.save();
  ctx.beginPath();
  ctx.rect(vp.plotLeft() - 1, 0, vp.plotWidth() + vp.right, RULER_HEIGHT);
  ctx.clip();
  ctx.strokeStyle = p.color("ink");
  ctx.fillStyle = p.color("ink");
  ctx.font = AXIS_FONT;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.lineWidth = 1;
  for (const t of ticks.times) {
    const x = Math.round(vp.xOf(t.frame)) + 0.5;
    ctx.beginPath();
    ctx.moveTo(x, TICK_TOP);
    ctx.lineTo(x, TICK_BOTTOM);
    ctx.stroke();
    const text = ticks.step ? tickText(t.ms, ticks.step, run.runMs) : timeText(t.ms, run.runMs);
    // A label at either end of the plot stays whole inside it.
    const half = ctx.measureText(text).width / 2;
    ctx.fillText(text, Math.min(Math.max(x, vp.plotLeft() + half), vp.plotRight() + vp.right -
      half - 1), TIME_Y);
  }
  ctx.font = TINY_FONT;
  ctx.fillStyle = p.color("muted");
  ctx.strokeStyle = p.color("muted");
  for (const f of ticks.frameTicks) {
    const x = Math.round(vp.xOf(f)) + 0.5;
    ctx.beginPath();
    ctx.moveTo(x, TICK_BOTTOM);
    ctx.lineTo(x, TICK_BOTTOM + 3);
    ctx.stroke();
    ctx.fillText(String(f), x, FRAME_Y);
  }
  ctx.fillStyle = p.color("jump");
  ctx.font = SMALL_FONT;
  for (const f of [...ticks.backs, ...ticks.jumps]) ctx.fillText("⟲", vp.xOf(f), TICK_TOP + 4);
  footMarks(p, run.failed.map(e => e.frame), p.color("fail"));
  if (p.comparison) footMarks(p, p.comparison.frames.first, p.color("differs"));
  ctx.restore();

  ctx.font = TINY_FONT;
  ctx.fillStyle = p.color("muted");
  ctx.textAlign = "right";
  ctx.fillText(ticks.step ? "time" : "time (frames)", vp.plotLeft() - 12, TIME_Y);
  ctx.fillText("frame", vp.plotLeft() - 12, FRAME_Y);

  for (const m of markers) {
    if (!vp.inView(m.frame) && !(m.frame >= vp.view.a && m.frame <= vp.view.b)) continue;
    flag(p, vp.xOf(m.frame), TICK_TOP + 2, m.name, p.color("marker"), FLAG_NAME);
  }
  if (vp.hover !== null && vp.hover !== vp.cursor && vp.hover >= vp.view.a &&
    vp.hover <= vp.view.b) {
    flag(p, vp.xOf(vp.hover), FOOT - FLAG_HEIGHT + 2,
      `${vp.hover} · ${timeText(timeAt(run.clock, vp.hover), run.runMs)}`, p.color("hover"),
      FLAG_NAME);
  }
  if (run.frames && vp.cursor >= vp.view.a && vp.cursor <= vp.view.b) {
    flag(p, vp.xOf(vp.cursor), 1,
      `frame ${vp.cursor} · ${timeText(timeAt(run.clock, vp.cursor), run.runMs)}`,
      p.color("cursor"), FLAG_NAME);
  }
  return ticks;
}
