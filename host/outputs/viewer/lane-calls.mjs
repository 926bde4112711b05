// The host calls lane: each call between two frames at its own x, keys as triangles (down points
// down, up points up, so a press reads as a pair), the rest as squares, with a short label where
// there is room: key presses and doors opening below the marks, releases and the rest above.
import { callText, callShort } from "./format.mjs";
import { SMALL_FONT } from "./paint.mjs";

const KEY_FILL = "#6a1b9a";
const DOOR_FILL = "#8d6e63";
const OTHER_FILL = "#546e7a";
// Key marks closer than this to the one before are not drawn again (a burst of presses).
const KEY_SPACING = 1;
const KEY_HALF_WIDTH = 4;
const KEY_HALF_HEIGHT = 5;
const SQUARE = 6;
// A label starts this far right of its mark, this far above or below the lane's middle, and
// keeps this far from the label before it on its row.
const LABEL_DX = 5;
const LABEL_DY = 13;
const LABEL_SPACING = 4;

function callMark(p, c, x, mid, down) {
  const { ctx } = p;
  ctx.beginPath();
  if (c.what.startsWith("key")) {
    const dir = down ? 1 : -1;
    ctx.moveTo(x - KEY_HALF_WIDTH, mid - KEY_HALF_HEIGHT * dir);
    ctx.lineTo(x + KEY_HALF_WIDTH, mid - KEY_HALF_HEIGHT * dir);
    ctx.lineTo(x, mid + KEY_HALF_HEIGHT * dir);
  } else {
    ctx.rect(x - SQUARE / 2, mid - SQUARE / 2, SQUARE, SQUARE);
  }
  ctx.fill();
}

export function drawCallsLane(p, lane) {
  const { ctx, vp, run } = p;
  const mid = lane.y + lane.height / 2;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  const labelEnd = { above: -Infinity, below: -Infinity };
  let lastX = -Infinity;
  for (const c of run.calls) {
    if (c.x < vp.view.a || c.x > vp.view.b) continue;
    const x = vp.xOf(c.x);
    const key = c.what.startsWith("key");
    const door = c.what.startsWith("door");
    ctx.fillStyle = key ? KEY_FILL : door ? DOOR_FILL : OTHER_FILL;
    const down = c.what === "key down" || c.what === "door open";
    if (x - lastX >= KEY_SPACING || !key) {
      callMark(p, c, x, mid, down);
      lastX = x;
    }
    p.drawn.calls.push({ x, text: callText(c), line: c.line, frame: c.frame });
    const label = callShort(c);
    const w = ctx.measureText(label).width;
    const track = down ? "below" : "above";
    if (x + LABEL_DX > labelEnd[track] + LABEL_SPACING && x + LABEL_DX + w < vp.plotRight()) {
      ctx.fillStyle = p.color("ink");
      ctx.fillText(label, x + LABEL_DX, down ? mid + LABEL_DY : mid - LABEL_DY);
      labelEnd[track] = x + LABEL_DX + w;
    }
  }
}
