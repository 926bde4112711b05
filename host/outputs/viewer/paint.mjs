// What every lane's drawing shares: the painter (the canvas context, the page's colours, the
// viewport, the decoded run and the record of what was drawn where), the lane's box and label,
// value grid lines, step lines and the hatching of unwritten frames.
import { indexAt, rangeOver } from "./series.mjs";
import { LABEL_WIDTH, PAD } from "./viewport.mjs";

const LABEL_FONT = "12px system-ui, sans-serif";
export const SMALL_FONT = "10px system-ui, sans-serif";
export const AXIS_FONT = "11px system-ui, sans-serif";
export const TINY_FONT = "9px system-ui, sans-serif";
const BOX_FILL = "#fafbfc";
const GRID_STROKE = "#eceff1";
const UNWRITTEN_FILL = "rgba(120, 120, 120, 0.18)";
// Lane labels end this far left of the lane's box, leaving room for the value ticks.
const LABEL_GAP = 30;
const TICK_GAP = 4;
// A lane label longer than this is cut, with an ellipsis.
const LABEL_CHARS = 28;
// A second label line sits this far below the lane's middle, the first as far above.
const SUB_OFFSET = 7;
const LABEL_OFFSET = 6;
// A step line turns to a min/max stroke per pixel when it has more changes than this per pixel.
const CROWDED_CHANGES_PER_PIXEL = 2;
const LINE_WIDTH = 2;
const DASHED_LINE_WIDTH = 1.5;
const DASH = [4, 3];

export function makePainter(ctx, styles, viewport, run) {
  return {
    ctx, vp: viewport, run,
    // A colour of the page's style sheet (--ink, --lamp, ...).
    color: name => styles.getPropertyValue("--" + name).trim(),
    // What the last drawing placed where, for the tooltip (and for tests).
    drawn: null,
  };
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts` pieces.
export function niceStep(span, parts) {
  if (!(span > 0)) return 1;
  const raw = span / parts, power = Math.pow(10, Math.floor(Math.log10(raw)));
  for (const m of [1, 2, 5, 10]) if (raw <= m * power) return m * power;
  return 10 * power;
}

// The lane's box across the plot, its label (and second line) on the left.
export function laneBox(p, lane) {
  const { ctx } = p, width = p.vp.plotWidth() + 2 * PAD;
  ctx.fillStyle = BOX_FILL;
  ctx.fillRect(LABEL_WIDTH - PAD, lane.y, width, lane.height);
  ctx.strokeStyle = p.color("line");
  ctx.strokeRect(LABEL_WIDTH - PAD + 0.5, lane.y + 0.5, width - 1, lane.height - 1);
  ctx.fillStyle = p.color("ink");
  ctx.font = LABEL_FONT;
  ctx.textAlign = "right";
  ctx.textBaseline = "middle";
  const mid = lane.y + lane.height / 2;
  const label = lane.label.length > LABEL_CHARS ?
    lane.label.slice(0, LABEL_CHARS - 1) + "…" : lane.label;
  ctx.fillText(label, LABEL_WIDTH - PAD - LABEL_GAP, lane.sub ? mid - LABEL_OFFSET : mid);
  if (lane.sub) {
    ctx.fillStyle = p.color("muted");
    ctx.font = SMALL_FONT;
    ctx.fillText(lane.sub, LABEL_WIDTH - PAD - LABEL_GAP, mid + SUB_OFFSET);
  }
}

// A grid line across the lane at y, with its value's text left of the box. The caller sets the
// font and alignment once for all of a lane's lines.
export function gridLine(p, y, text) {
  const { ctx } = p;
  ctx.strokeStyle = GRID_STROKE;
  ctx.beginPath();
  ctx.moveTo(LABEL_WIDTH - PAD, y);
  ctx.lineTo(p.vp.plotRight() + PAD, y);
  ctx.stroke();
  ctx.fillStyle = p.color("muted");
  ctx.fillText(text, LABEL_WIDTH - PAD - TICK_GAP, y);
}

// A step line of a series over the view, one min/max stroke per pixel where changes crowd.
export function stepLine(p, series, yOf, stroke, dash) {
  const { ctx, vp } = p;
  const px = vp.plotWidth(), span = vp.view.b - vp.view.a;
  ctx.strokeStyle = stroke;
  ctx.lineWidth = dash ? DASHED_LINE_WIDTH : LINE_WIDTH;
  ctx.setLineDash(dash ? DASH : []);
  ctx.beginPath();
  const first = Math.max(indexAt(series, vp.view.a), 0);
  const last = indexAt(series, vp.view.b);
  if (last - first > CROWDED_CHANGES_PER_PIXEL * px) {
    for (let c = 0; c < px; ++c) {
      const a = vp.view.a + c / px * span, b = vp.view.a + (c + 1) / px * span;
      const r = rangeOver(series, a, b);
      if (!r) continue;
      ctx.moveTo(LABEL_WIDTH + c + 0.5, yOf(r[1]) - 0.5);
      ctx.lineTo(LABEL_WIDTH + c + 0.5, yOf(r[0]) + 0.5);
    }
  } else {
    let open = false;
    for (let i = first; i <= last && i < series.values.length; ++i) {
      const v = series.values[i];
      const x0 = Math.max(vp.xOf(series.frames[i]), LABEL_WIDTH);
      const next = i + 1 < series.values.length ? series.frames[i + 1] : vp.full.b;
      const x1 = Math.min(vp.xOf(next), LABEL_WIDTH + px);
      if (v === null || v === undefined || !isFinite(v)) { open = false; continue; }
      if (open) ctx.lineTo(x0, yOf(v)); else ctx.moveTo(x0, yOf(v));
      ctx.lineTo(x1, yOf(v));
      open = true;
    }
  }
  ctx.stroke();
  ctx.setLineDash([]);
}

// Calls draw(x0, x1) for each of a series' changes over the view to `value`, from half a frame
// before its first frame to half a frame before the next change, cut to the plot. The value is
// compared here, not by a callback, as a busy series has hundreds of thousands of changes.
export function eachSpanHolding(p, series, value, draw) {
  const { vp } = p;
  const { frames, values } = series;
  const first = Math.max(indexAt(series, vp.view.a), 0);
  const last = Math.min(indexAt(series, vp.view.b), values.length - 1);
  for (let i = first; i <= last; ++i) {
    if (values[i] !== value) continue;
    const next = i + 1 < values.length ? frames[i + 1] : vp.full.b;
    const x0 = Math.max(vp.xOf(frames[i] - 0.5), LABEL_WIDTH);
    const x1 = Math.min(vp.xOf(next - 0.5), vp.plotRight());
    draw(x0, x1);
  }
}

// Hatching over the frames a slot was left unwritten.
export function unwrittenHatching(p, series, lane) {
  if (!series.unwritten) return;
  p.ctx.fillStyle = UNWRITTEN_FILL;
  eachSpanHolding(p, series, null, (x0, x1) =>
    p.ctx.fillRect(x0, lane.y + 1, Math.max(x1 - x0, 1), lane.height - 2));
}
