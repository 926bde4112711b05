// The differences lane, against another run: every frame on which any column differs (or only
// one run has), as a bar, with how many frames each bar covers where there is room.
import { SMALL_FONT, differenceMarks } from "./paint.mjs";

const COUNT_DX = 3;

export function drawDifferencesLane(p, row) {
  const { ctx } = p;
  const spans = p.comparison.frames;
  const before = p.drawn.differences.length;
  differenceMarks(p, row, spans);
  ctx.font = SMALL_FONT;
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  ctx.fillStyle = p.color("differs");
  let end = -Infinity;
  for (const d of p.drawn.differences.slice(before)) {
    const n = d.last - d.first + 1, text = n === 1 ? `frame ${d.first}` : `${n} frames`;
    const w = ctx.measureText(text).width;
    if (d.x1 + COUNT_DX > end && d.x1 + COUNT_DX + w < p.vp.plotRight()) {
      ctx.fillText(text, d.x1 + COUNT_DX, row.y + row.height / 2 + 3);
      end = d.x1 + COUNT_DX + w + COUNT_DX;
    }
  }
}
