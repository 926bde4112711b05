// The panel lanes: a lamp (a slot that only held 0 and 1) as bars while lit, any other slot as a
// step line between its lowest and highest value with its value written where there is room;
// frames the plug-in left the slot unwritten hatched; the other run's values where they differ.
import { PAD } from "./viewport.mjs";
import { SMALL_FONT, stepLine, eachSpanHolding, unwrittenHatching, valueTexts } from "./paint.mjs";

const LAMP_MARGIN = 5;
// The other run's lamp: a thinner bar along the lane's bottom.
const THEIR_LAMP = 4;
const VALUE_MARGIN = 6;
// The range's texts right of the lane, this far from its box and from its top and bottom.
const RANGE_DX = 4;
const RANGE_DY = 2;
const VALUE_RISE = 7;

export function drawLampLane(p, row) {
  const s = row.lane.slot.series, theirs = row.lane.slot.theirs ||
    (p.comparison && p.comparison.theirSlots.get(row.lane.slot.column));
  if (s) {
    p.ctx.fillStyle = p.color("lamp");
    eachSpanHolding(p, s, 1, (x0, x1) => p.ctx.fillRect(x0, row.y + LAMP_MARGIN,
      Math.max(x1 - x0, 1), row.height - 2 * LAMP_MARGIN));
  }
  if (theirs && theirs.series) {
    p.ctx.fillStyle = p.color("theirs");
    eachSpanHolding(p, theirs.series, 1, (x0, x1) => p.ctx.fillRect(x0,
      row.y + row.height - LAMP_MARGIN - THEIR_LAMP / 2, Math.max(x1 - x0, 1), THEIR_LAMP));
  }
  unwrittenHatching(p, s, row);
}

export function drawValueLane(p, row) {
  const { ctx, vp } = p, slot = row.lane.slot;
  const theirs = slot.theirs || (p.comparison && p.comparison.theirSlots.get(slot.column));
  const lo = Math.min(slot.lo, theirs ? theirs.lo : slot.lo);
  const hi = Math.max(slot.hi, theirs ? theirs.hi : slot.hi);
  const top = row.y + VALUE_MARGIN, h = row.height - 2 * VALUE_MARGIN;
  const yOf = v => (hi > lo ? top + h - (v - lo) / (hi - lo) * h : top + h / 2);
  ctx.font = SMALL_FONT;
  ctx.fillStyle = p.color("muted");
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  ctx.fillText(String(hi), vp.plotRight() + PAD + RANGE_DX, top + RANGE_DY);
  ctx.fillText(String(lo), vp.plotRight() + PAD + RANGE_DX, top + h - RANGE_DY);
  if (theirs && theirs.series) stepLine(p, theirs.series, yOf, p.color("theirs"), true);
  if (!slot.series) return;
  stepLine(p, slot.series, yOf, p.color("value"), false);
  ctx.fillStyle = p.color("ink");
  valueTexts(p, slot.series, v => Math.max(yOf(v) - VALUE_RISE, row.y + VALUE_RISE), String);
  unwrittenHatching(p, slot.series, row);
}
