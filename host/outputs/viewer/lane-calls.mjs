// The host calls lane: each call between two frames at its own x, keys as triangles (down points
// down, up points up, so a press reads as a pair), the rest as squares, with a short label where
// there is room: key presses and doors opening below the marks, releases and the rest above.
// Calls too close together to draw apart are one mark with their count, which the tooltip lists.
// The calls are in the order made, so those in view are found by bisection, and a whole run of
// a hundred thousand costs one pass.
import { callText, callShort } from "./format.mjs";
import { SMALL_FONT, fitText } from "./paint.mjs";
import { keyMark, squareMark, clusterMark } from "./marks.mjs";

// Calls closer than this to the first of a cluster are drawn as one.
const MERGE = 8;
// A label starts this far right of its mark, this far above or below the lane's middle, and
// keeps this far from the label before it on its row.
const LABEL_DX = 6;
const LABEL_DY = 14;
const LABEL_SPACING = 4;
// Labels are shortened to no less than this.
const LEAST_LABEL = 18;

// The index of the first call whose x is at or after x.
export function firstCallFrom(calls, x) {
  let lo = 0, hi = calls.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (calls[mid].x < x) lo = mid + 1; else hi = mid;
  }
  return lo;
}

const isKey = c => c.what === "key down" || c.what === "key up";
const isDown = c => c.what === "key down" || c.what === "door open";
// Two calls that press and let go one key.
const isPress = (a, b) => a.what === "key down" && b.what === "key up" && a.args[0] === b.args[0];

function callColor(p, c) {
  return isKey(c) ? p.color("key") : c.what.startsWith("door") ? p.color("door") : p.color("call");
}

function drawOne(p, c, x, mid) {
  if (isKey(c)) keyMark(p.ctx, callColor(p, c), x, mid, c.what === "key down");
  else squareMark(p.ctx, callColor(p, c), x, mid);
}

export function drawCallsLane(p, row) {
  const { ctx, vp, run } = p;
  const calls = run.calls;
  const mid = row.y + row.height / 2;
  ctx.font = SMALL_FONT;
  const labelEnd = { above: -Infinity, below: -Infinity };
  const end = firstCallFrom(calls, vp.view.b + Number.EPSILON);
  let i = firstCallFrom(calls, vp.view.a);
  while (i < end) {
    const x = vp.xOf(calls[i].x);
    let j = i + 1;
    while (j < end && vp.xOf(calls[j].x) - x < MERGE) ++j;
    const count = j - i;
    const press = count === 2 && isPress(calls[i], calls[i + 1]);
    let label;
    if (count === 1 || press) {
      drawOne(p, calls[i], x, mid);
      if (press) drawOne(p, calls[i + 1], vp.xOf(calls[i + 1].x), mid);
      label = press ? callShort(calls[i]) + "↑" : callShort(calls[i]);
    } else {
      clusterMark(ctx, p.color("call"), "×" + count, x + MERGE / 2, mid);
      label = "";
    }
    p.drawn.calls.push({ x, first: i, count, frame: calls[i].frame,
      lastFrame: calls[j - 1].frame, line: calls[i].line,
      text: count === 1 ? callText(calls[i]) : `${count} calls` });
    if (label) {
      const track = isDown(calls[i]) ? "below" : "above";
      const from = x + LABEL_DX, room = vp.plotRight() - from;
      if (from > labelEnd[track] + LABEL_SPACING && room >= LEAST_LABEL) {
        const shown = fitText(ctx, label, room);
        ctx.fillStyle = p.color("ink");
        ctx.textAlign = "left";
        ctx.textBaseline = "middle";
        ctx.fillText(shown, from, track === "below" ? mid + LABEL_DY : mid - LABEL_DY);
        labelEnd[track] = from + ctx.measureText(shown).width;
      }
    }
    i = j;
  }
}
