// The panel lanes: a lamp (a slot that only held 0 and 1) as bars while lit, any other slot as a
// step line between its lowest and highest value; frames the plug-in left the slot unwritten
// hatched.
import { PAD } from "./viewport.mjs";
import { SMALL_FONT, stepLine, eachSpanHolding, unwrittenHatching } from "./paint.mjs";

const LAMP_MARGIN = 5;
const VALUE_MARGIN = 5;
const VALUE_STROKE = "#6a1b9a";
// The range's texts right of the lane, this far from its box and from its top and bottom.
const RANGE_DX = 4;
const RANGE_DY = 2;

export function drawLampLane(p, lane) {
  const s = lane.slot.series;
  p.ctx.fillStyle = p.color("lamp");
  eachSpanHolding(p, s, 1, (x0, x1) => p.ctx.fillRect(x0, lane.y + LAMP_MARGIN,
    Math.max(x1 - x0, 1), lane.height - 2 * LAMP_MARGIN));
  unwrittenHatching(p, s, lane);
}

export function drawValueLane(p, lane) {
  const { ctx, vp } = p;
  const { lo, hi } = lane.slot;
  const top = lane.y + VALUE_MARGIN, h = lane.height - 2 * VALUE_MARGIN;
  const yOf = v => hi > lo ? top + h - (v - lo) / (hi - lo) * h : top + h / 2;
  ctx.font = SMALL_FONT;
  ctx.fillStyle = p.color("muted");
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  ctx.fillText(String(hi), vp.plotRight() + PAD + RANGE_DX, top + RANGE_DY);
  ctx.fillText(String(lo), vp.plotRight() + PAD + RANGE_DX, top + h - RANGE_DY);
  stepLine(p, lane.slot.series, yOf, VALUE_STROKE, false);
  unwrittenHatching(p, lane.slot.series, lane);
}
