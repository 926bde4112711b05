// The expectations lane: each expectation on the frame it was checked on, held ones as green
// dots, failed ones as red squares drawn over them, with "line N" where there is room. Those in
// view are found by bisection (the list is in frame order) and drawn once per pixel column and
// outcome, so ten thousand cost one pass.
import { SMALL_FONT } from "./paint.mjs";
import { expectationMark } from "./marks.mjs";

// A label starts this far right of its mark and keeps this far from the label before it.
const LABEL_DX = 7;
const LABEL_SPACING = 6;

function firstFrom(list, f) {
  let lo = 0, hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid].frame < f) lo = mid + 1; else hi = mid;
  }
  return lo;
}

export function drawExpectationsLane(p, row) {
  const { ctx, vp, run } = p;
  const mid = row.y + row.height / 2;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  let lastLabelEnd = -Infinity;
  // Held ones first, so that a failed one on the same pixel is drawn over them.
  for (const held of [true, false]) {
    const list = held ? run.expectations : run.failed;
    const seen = new Set();
    for (let i = firstFrom(list, vp.view.a); i < list.length && list[i].frame <= vp.view.b; ++i) {
      const e = list[i];
      if (e.held !== held) continue;
      const x = vp.xOf(e.frame), column = Math.round(x);
      if (seen.has(column)) continue;
      seen.add(column);
      expectationMark(ctx, held ? p.color("held") : p.color("fail"), held, x, mid);
      p.drawn.expectations.push({ x, y: mid, held, line: e.line, text: e.text, detail: e.detail,
        frame: e.frame });
      const label = "line " + e.line;
      const w = ctx.measureText(label).width;
      if (x + LABEL_DX > lastLabelEnd + LABEL_SPACING && x + LABEL_DX + w < vp.plotRight()) {
        ctx.fillStyle = held ? p.color("muted") : p.color("fail");
        ctx.fillText(label, x + LABEL_DX, mid);
        lastLabelEnd = x + LABEL_DX + w;
      }
    }
  }
}
