// The trace page of one atshost run, put together: the run's data read from the page itself
// (#run-data; nothing is fetched from anywhere), the page built, and its timeline, cab view,
// toolbar and input wired to one viewport; every change to the view or the cursor redraws them
// all once, on the next animation frame.
import { decodeRun } from "./data.mjs";
import { layoutLanes } from "./lanes.mjs";
import { LABEL_WIDTH, Viewport } from "./viewport.mjs";
import { cabHtml } from "./cab.mjs";
import { makeToolbar } from "./toolbar.mjs";
import { buildPage } from "./page.mjs";
import { makeTimeline } from "./timeline.mjs";
import { makeTooltip } from "./tooltip.mjs";
import { handleInput } from "./input.mjs";

// A failed expectation clicked in the list is shown with this many frames either side.
const FOCUS_HALF_SPAN = 20;

function openTracePage(document, window) {
  const run = decodeRun(JSON.parse(document.getElementById("run-data").textContent));
  const layout = layoutLanes(run);
  let pending = false;
  const viewport = new Viewport(run.frames, schedule);
  const parts = buildPage(document, run, focusFrame);
  const timeline = makeTimeline(parts.timeline, viewport, run, layout);
  const tooltip = makeTooltip(parts.tooltip, viewport, run, timeline.drawn);
  const toolbar = makeToolbar(parts.toolbar, viewport);

  function redraw() {
    timeline.draw();
    toolbar.show();
    parts.cab.innerHTML = cabHtml(run, viewport.cursor);
  }
  function schedule() {
    if (pending) return;
    pending = true;
    window.requestAnimationFrame(() => {
      pending = false;
      redraw();
    });
  }
  function focusFrame(f) {
    viewport.setView(f - FOCUS_HALF_SPAN, f + FOCUS_HALF_SPAN);
    viewport.setCursor(f);
    parts.timeline.focus();
  }

  handleInput(parts.timeline, timeline.canvas, viewport, tooltip);
  window.addEventListener("resize", schedule);

  // For scripts driving the page (the browser tests): where things are, xOf, canvasTop and plot
  // in the window's pixels, drawn() in the canvas'.
  const canvasBox = () => timeline.canvas.getBoundingClientRect();
  window.atsViewer = {
    frames: run.frames,
    view: () => ({ ...viewport.view }),
    setView: (a, b) => { viewport.setView(a, b); redraw(); },
    xOf: f => viewport.xOf(f) + canvasBox().left,
    canvasTop: () => canvasBox().top,
    plot: () => ({ left: LABEL_WIDTH + canvasBox().left, width: viewport.plotWidth() }),
    cursor: () => viewport.cursor,
    drawn: timeline.drawn,
    lanes: () => layout.lanes.map(l => ({ kind: l.kind, label: l.label, y: l.y,
      height: l.height })),
  };
  redraw();
}

openTracePage(document, window);
