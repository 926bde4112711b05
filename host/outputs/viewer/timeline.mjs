// Drawing the timeline: the ruler's canvas fixed above the lanes, and the lanes' canvas, which
// stays in place while the lanes scroll under it, so that only the rows in sight are drawn; each
// row's box and its drawing (clipped to the row, with room either side for its value texts), the
// frames that differ from the other run, and the pinned cursor, the pointer and the markers.
import { PAD } from "./viewport.mjs";
import { spansOf } from "./compare.mjs";
import { makePainter, laneBox, differenceMarks } from "./paint.mjs";
import { line } from "./marks.mjs";
import { drawSpeedLane } from "./lane-speed.mjs";
import { drawNotchLane } from "./lane-handles.mjs";
import { drawCallsLane } from "./lane-calls.mjs";
import { drawLampLane, drawValueLane } from "./lane-panel.mjs";
import { drawSoundLane, drawGroupLane } from "./lane-sound.mjs";
import { drawExpectationsLane } from "./lane-expectations.mjs";
import { drawDifferencesLane } from "./lane-diff.mjs";
import { drawRuler, RULER_HEIGHT } from "./ruler.mjs";

// The drawing of each kind of lane.
const LANE_DRAWINGS = { speed: drawSpeedLane, notch: drawNotchLane, calls: drawCallsLane,
  lamp: drawLampLane, value: drawValueLane, sound: drawSoundLane, group: drawGroupLane,
  expect: drawExpectationsLane, differences: drawDifferencesLane };
// A lane's drawing may reach this far past its box on either side: the notch and speed values on
// the left, a value lane's range on the right.
const CLIP_MARGIN = 28;
const CURSOR_WIDTH = 2;
const DASH = [3, 3];

// Sizes a canvas to width by height CSS pixels at the screen's density; false when it already was
// (a resize clears it, which costs more than a clear).
function fit(canvas, ctx, width, height) {
  const dpr = window.devicePixelRatio || 1;
  const w = Math.round(width * dpr), h = Math.round(height * dpr);
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
  }
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
}

// The timeline in its parts (the ruler, the lanes' scroller with its canvas and spacer); state
// gives the layout, the selected lane and the markers; draw() draws it all again.
export function makeTimeline(parts, viewport, run, comparison, state) {
  const rulerCtx = parts.rulerCanvas.getContext("2d");
  const ctx = parts.lanesCanvas.getContext("2d");
  const styles = getComputedStyle(document.documentElement);
  const painter = makePainter(ctx, styles, viewport, run, comparison);
  const rulerPainter = makePainter(rulerCtx, styles, viewport, run, comparison);
  const spansCache = new Map();
  const laneSpans = lane => {
    if (!spansCache.has(lane.id)) spansCache.set(lane.id, spansOf(comparison, lane.columns));
    return spansCache.get(lane.id);
  };
  let lastTicks = null;

  function drawRow(row, selected) {
    laneBox(painter, row, selected);
    ctx.save();
    ctx.beginPath();
    ctx.rect(viewport.plotLeft() - PAD - CLIP_MARGIN, row.y,
      viewport.plotWidth() + 2 * PAD + 2 * CLIP_MARGIN, row.height);
    ctx.clip();
    if (comparison && row.lane.kind !== "differences") differenceMarks(painter, row, laneSpans(row.lane));
    LANE_DRAWINGS[row.lane.kind](painter, row);
    ctx.restore();
  }

  function drawLines(top, height) {
    const v = viewport;
    const at = f => Math.round(v.xOf(f)) + 0.5;
    const shows = f => f !== null && f >= v.view.a && f <= v.view.b;
    for (const m of state.markers()) {
      if (shows(m.frame)) line(ctx, painter.color("marker"), 1, [], at(m.frame), top, at(m.frame),
        top + height);
    }
    if (shows(v.hover) && v.hover !== v.cursor) {
      line(ctx, painter.color("hover"), 1, DASH, at(v.hover), top, at(v.hover), top + height);
    }
    if (run.frames && shows(v.cursor)) {
      line(ctx, painter.color("cursor"), CURSOR_WIDTH, [], at(v.cursor), top, at(v.cursor),
        top + height);
    }
  }

  // The lanes scroll as far as the layout reaches: the canvas, as high as the scroller, and the
  // spacer under it.
  function sizeSpacer() {
    parts.spacer.style.height = Math.max(0, state.layout().height - parts.lanes.clientHeight) +
      "px";
  }

  function draw() {
    const lanes = parts.lanes;
    const width = lanes.clientWidth, height = lanes.clientHeight;
    viewport.setWidth(width);
    const layout = state.layout();
    sizeSpacer();
    fit(parts.rulerCanvas, rulerCtx, width, RULER_HEIGHT);
    fit(parts.lanesCanvas, ctx, width, height);
    const drawn = { calls: [], marks: [], expectations: [], hostActions: [], differences: [],
      rows: [] };
    painter.drawn = drawn;
    rulerPainter.drawn = drawn;
    rulerCtx.clearRect(0, 0, width, RULER_HEIGHT);
    lastTicks = drawRuler(rulerPainter, state.markers());
    const top = lanes.scrollTop;
    ctx.clearRect(0, 0, width, height);
    ctx.save();
    ctx.translate(0, -top);
    const selected = state.selected();
    for (const row of layout.rows) {
      if (row.y + row.height < top || row.y > top + height) continue;
      drawn.rows.push({ id: row.lane.id, kind: row.lane.kind, y: row.y, height: row.height });
      drawRow(row, row.lane.id === selected);
    }
    drawLines(top, height);
    ctx.restore();
  }

  return { draw, sizeSpacer, drawn: () => painter.drawn, ticks: () => lastTicks };
}
