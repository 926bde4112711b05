// The expectations lane: each expectation on the frame it was checked on, held ones as green
// dots, failed ones as red squares drawn over them, with "line N" where there is room.
import { SMALL_FONT } from "./paint.mjs";

const HELD_RADIUS = 4;
const FAILED_HALF = 5;
// A label starts this far right of its mark and keeps this far from the label before it.
const LABEL_DX = 7;
const LABEL_SPACING = 6;

export function drawExpectationsLane(p, lane) {
  const { ctx, vp, run } = p;
  const mid = lane.y + lane.height / 2;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  let lastLabelEnd = -Infinity;
  // Held ones first, so that a failed one on the same pixel is drawn over them.
  const order = run.expectations.filter(e => e.held).concat(run.failed);
  for (const e of order) {
    if (e.frame < vp.view.a || e.frame > vp.view.b) continue;
    const x = vp.xOf(e.frame);
    ctx.fillStyle = e.held ? p.color("held") : p.color("fail");
    ctx.beginPath();
    if (e.held) {
      ctx.arc(x, mid, HELD_RADIUS, 0, 2 * Math.PI);
    } else {
      ctx.rect(x - FAILED_HALF, mid - FAILED_HALF, 2 * FAILED_HALF, 2 * FAILED_HALF);
    }
    ctx.fill();
    p.drawn.expectations.push({ x, y: mid, held: e.held, line: e.line, text: e.text,
      detail: e.detail, frame: e.frame });
    const label = "line " + e.line;
    const w = ctx.measureText(label).width;
    if (x + LABEL_DX > lastLabelEnd + LABEL_SPACING && x + LABEL_DX + w < vp.plotRight()) {
      ctx.fillStyle = e.held ? p.color("muted") : p.color("fail");
      ctx.fillText(label, x + LABEL_DX, mid);
      lastLabelEnd = x + LABEL_DX + w;
    }
  }
}
