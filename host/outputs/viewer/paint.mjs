// What every lane's drawing shares: the painter (the canvas context, the page's colours, the
// viewport, the decoded run, the comparison and the record of what was drawn where), text fitted
// to a width, the lane's box and label, value grid lines, step lines, spans of frames, values
// written where there is room, and the marks of frames that differ from the other run. A frame's
// values are drawn from its own x to the next frame's.
import { indexAt, rangeOver } from "./series.mjs";
import { PAD } from "./viewport.mjs";

export const LABEL_FONT = "12px system-ui, sans-serif";
export const SMALL_FONT = "10px system-ui, sans-serif";
export const AXIS_FONT = "11px system-ui, sans-serif";
export const TINY_FONT = "9px system-ui, sans-serif";
// Lane labels end this far left of the lane's box, leaving room for the value ticks on lanes
// that have them, and start this far from the canvas' left edge (a member of a group, further in).
const LABEL_GAP = 30;
const NO_TICKS_GAP = 8;
const TICKED = new Set(["speed", "notch"]);
const LABEL_LEFT = 6;
const MEMBER_INDENT = 12;
const TICK_GAP = 4;
// A second label line sits this far below the lane's middle, the first as far above.
const SUB_OFFSET = 7;
const LABEL_OFFSET = 6;
// A step line turns to a min/max stroke per pixel when it has more changes than this per pixel.
const CROWDED_CHANGES_PER_PIXEL = 2;
const LINE_WIDTH = 2;
const DASHED_LINE_WIDTH = 1.5;
const DASH = [4, 3];
// A value is written on its span from this many pixels wide, this far in from its start.
const VALUE_ROOM = 6;
const VALUE_DX = 3;
const ELLIPSIS = "…";
// A frame that differs from the other run: a band this high along the lane's top.
const DIFFERENCE_BAND = 4;
const HATCH_SPACING = 6;

export function makePainter(ctx, styles, viewport, run, comparison) {
  const colors = new Map();
  return {
    ctx, vp: viewport, run, comparison,
    // A colour of the page's style sheet (--ink, --lamp, ...).
    color: name => {
      if (!colors.has(name)) colors.set(name, styles.getPropertyValue("--" + name).trim());
      return colors.get(name);
    },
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

// The text, shortened with an ellipsis to fit width as the context's font measures it.
export function fitText(ctx, text, width) {
  if (ctx.measureText(text).width <= width) return text;
  let lo = 0, hi = text.length;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (ctx.measureText(text.slice(0, mid) + ELLIPSIS).width <= width) lo = mid; else hi = mid - 1;
  }
  return lo > 0 ? text.slice(0, lo) + ELLIPSIS : "";
}

// The lane's box across the plot, its label and second line on the left, each fitted to the
// room; a selected lane's label column is shaded.
export function laneBox(p, row, selected) {
  const { ctx, vp } = p, lane = row.lane, width = vp.plotWidth() + 2 * PAD;
  const left = vp.plotLeft() - PAD;
  if (selected) {
    ctx.fillStyle = p.color("selected");
    ctx.fillRect(0, row.y, left, row.height);
  }
  ctx.fillStyle = p.color("box");
  ctx.fillRect(left, row.y, width, row.height);
  ctx.strokeStyle = p.color("line");
  ctx.lineWidth = 1;
  ctx.strokeRect(left + 0.5, row.y + 0.5, width - 1, row.height - 1);
  const labelRight = left - (TICKED.has(lane.kind) ? LABEL_GAP : NO_TICKS_GAP);
  const room = labelRight - LABEL_LEFT - row.depth * MEMBER_INDENT;
  const mid = row.y + row.height / 2;
  const sub = row.height >= 2 * SUB_OFFSET + LABEL_OFFSET ? lane.sub : "";
  ctx.fillStyle = p.color("ink");
  ctx.font = LABEL_FONT;
  ctx.textAlign = "right";
  ctx.textBaseline = "middle";
  const opener = lane.kind === "group" ? (row.header ? "▾ " : "▸ ") : "";
  ctx.fillText(fitText(ctx, opener + lane.label, room), labelRight, sub ? mid - LABEL_OFFSET : mid);
  if (sub) {
    ctx.fillStyle = p.color("muted");
    ctx.font = SMALL_FONT;
    ctx.fillText(fitText(ctx, sub, room), labelRight, mid + SUB_OFFSET);
  }
}

// A grid line across the lane at y, with its value's text left of the box. The caller sets the
// font and alignment once for all of a lane's lines.
export function gridLine(p, y, text) {
  const { ctx, vp } = p;
  ctx.strokeStyle = p.color("grid");
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(vp.plotLeft() - PAD, y);
  ctx.lineTo(vp.plotRight() + PAD, y);
  ctx.stroke();
  ctx.fillStyle = p.color("muted");
  ctx.fillText(text, vp.plotLeft() - PAD - TICK_GAP, y);
}

// The x span of a series' change i, from its frame to the next change's, cut to the plot.
function changeSpan(vp, series, i) {
  const next = i + 1 < series.values.length ? series.frames[i + 1] : vp.full.b;
  return [Math.max(vp.xOf(series.frames[i]), vp.plotLeft()),
    Math.min(vp.xOf(next), vp.plotRight())];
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
      ctx.moveTo(vp.plotLeft() + c + 0.5, yOf(r[1]) - 0.5);
      ctx.lineTo(vp.plotLeft() + c + 0.5, yOf(r[0]) + 0.5);
    }
  } else {
    let open = false;
    for (let i = first; i <= last && i < series.values.length; ++i) {
      const v = series.values[i];
      if (v === null || v === undefined || !isFinite(v)) { open = false; continue; }
      const [x0, x1] = changeSpan(vp, series, i);
      if (open) ctx.lineTo(x0, yOf(v)); else ctx.moveTo(x0, yOf(v));
      ctx.lineTo(x1, yOf(v));
      open = true;
    }
  }
  ctx.stroke();
  ctx.setLineDash([]);
}

// Calls draw(x0, x1) for each of a series' changes over the view to `value`, from its frame to
// the next change's, cut to the plot. The value is compared here, not by a callback, as a busy
// series has hundreds of thousands of changes.
export function eachSpanHolding(p, series, value, draw) {
  const { vp } = p;
  const { values } = series;
  const first = Math.max(indexAt(series, vp.view.a), 0);
  const last = Math.min(indexAt(series, vp.view.b), values.length - 1);
  for (let i = first; i <= last; ++i) {
    if (values[i] !== value) continue;
    const [x0, x1] = changeSpan(vp, series, i);
    if (x1 >= x0) draw(x0, x1);
  }
}

// Writes each change's value (text(v)) on its span where the span has room for it, at y(v).
export function valueTexts(p, series, y, text) {
  const { ctx, vp } = p;
  const first = Math.max(indexAt(series, vp.view.a), 0);
  const last = Math.min(indexAt(series, vp.view.b), series.values.length - 1);
  // A crowded series has no span with room: not worth measuring.
  if (last - first > vp.plotWidth() / VALUE_ROOM) return;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  for (let i = first; i <= last; ++i) {
    const v = series.values[i];
    if (v === null || v === undefined) continue;
    const [x0, x1] = changeSpan(vp, series, i);
    const label = text(v);
    if (x1 - x0 < VALUE_ROOM + 2 * VALUE_DX || !label) continue;
    if (ctx.measureText(label).width + 2 * VALUE_DX <= x1 - x0) {
      ctx.fillText(label, x0 + VALUE_DX, y(v));
    }
  }
}

// Stripes over the frames a slot was left unwritten.
export function unwrittenHatching(p, series, row) {
  if (!series || !series.unwritten) return;
  const { ctx } = p;
  ctx.strokeStyle = p.color("unwritten");
  ctx.lineWidth = 1;
  eachSpanHolding(p, series, null, (x0, x1) => {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x0, row.y + 1, Math.max(x1 - x0, 1), row.height - 2);
    ctx.clip();
    ctx.beginPath();
    for (let x = x0 - row.height; x < x1; x += HATCH_SPACING) {
      ctx.moveTo(x, row.y + row.height);
      ctx.lineTo(x + row.height, row.y);
    }
    ctx.stroke();
    ctx.restore();
  });
}

// The frames over which the lane's columns differ from the other run: a band along its top and a
// light shade over the lane, each span at least a pixel wide.
export function differenceMarks(p, row, spans) {
  if (!spans) return;
  const { ctx, vp } = p;
  const { first, last } = spans;
  let i = 0, hi = first.length;
  while (i < hi) {  // the first span that may reach the view
    const mid = (i + hi) >> 1;
    if (last[mid] + 1 < vp.view.a) i = mid + 1; else hi = mid;
  }
  for (; i < first.length && first[i] <= vp.view.b; ++i) {
    const x0 = Math.max(vp.xOf(first[i]), vp.plotLeft());
    const x1 = Math.max(Math.min(vp.xOf(last[i] + 1), vp.plotRight()), x0 + 1);
    ctx.fillStyle = p.color("differs-shade");
    ctx.fillRect(x0, row.y + 1, x1 - x0, row.height - 2);
    ctx.fillStyle = p.color("differs");
    ctx.fillRect(x0, row.y + 1, x1 - x0, DIFFERENCE_BAND);
    p.drawn.differences.push({ lane: row.lane.id, first: first[i], last: last[i], x0, x1 });
  }
}
