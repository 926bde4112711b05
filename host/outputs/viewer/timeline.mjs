// Drawing the timeline: the canvas sized to the page, each lane's box and its drawing (clipped to
// the lane, with room either side for its value texts), the time axis and the cursor.
import { LABEL_WIDTH, PAD } from "./viewport.mjs";
import { makePainter, laneBox } from "./paint.mjs";
import { drawSpeedLane } from "./lane-speed.mjs";
import { drawNotchLane } from "./lane-handles.mjs";
import { drawCallsLane } from "./lane-calls.mjs";
import { drawLampLane, drawValueLane } from "./lane-panel.mjs";
import { drawSoundLane } from "./lane-sound.mjs";
import { drawExpectationsLane } from "./lane-expectations.mjs";
import { drawAxis, axisLineY } from "./axis.mjs";

// The drawing of each kind of lane.
const LANE_DRAWINGS = { speed: drawSpeedLane, notch: drawNotchLane, calls: drawCallsLane,
  lamp: drawLampLane, value: drawValueLane, sound: drawSoundLane, expect: drawExpectationsLane };
// A lane's drawing may reach this far past its box on either side: the notch and speed values on
// the left, a value lane's range on the right.
const CLIP_MARGIN = 28;
// The canvas never gets narrower than this, however narrow the page.
const LEAST_WIDTH = 480;
const CURSOR_STROKE = "rgba(21, 101, 192, 0.8)";
// The cursor line starts this far below the canvas' top and ends on the axis line.
const CURSOR_TOP = 2;

// The timeline of a run in its element (which holds the canvas); draw() draws it all again.
export function makeTimeline(element, viewport, run, layout) {
  const canvas = element.querySelector("canvas");
  const ctx = canvas.getContext("2d");
  const painter = makePainter(ctx, getComputedStyle(document.documentElement), viewport, run);
  const height = layout.height;

  function drawLanes() {
    for (const lane of layout.lanes) {
      laneBox(painter, lane);
      ctx.save();
      ctx.beginPath();
      ctx.rect(LABEL_WIDTH - PAD - CLIP_MARGIN, lane.y,
        viewport.plotWidth() + 2 * PAD + 2 * CLIP_MARGIN, lane.height);
      ctx.clip();
      LANE_DRAWINGS[lane.kind](painter, lane);
      ctx.restore();
    }
  }

  function drawCursor() {
    const f = viewport.cursor;
    if (f < viewport.view.a || f > viewport.view.b) return;
    const x = Math.round(viewport.xOf(f)) + 0.5;
    ctx.strokeStyle = CURSOR_STROKE;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(x, CURSOR_TOP);
    ctx.lineTo(x, axisLineY(height));
    ctx.stroke();
  }

  function draw() {
    const dpr = window.devicePixelRatio || 1;
    viewport.width = Math.max(element.clientWidth, LEAST_WIDTH);
    canvas.width = Math.round(viewport.width * dpr);
    canvas.height = Math.round(height * dpr);
    canvas.style.height = height + "px";
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, viewport.width, height);
    painter.drawn = { calls: [], marks: [], expectations: [], hostActions: [] };
    drawLanes();
    drawAxis(painter, height);
    drawCursor();
  }

  return { canvas, draw, drawn: () => painter.drawn };
}
