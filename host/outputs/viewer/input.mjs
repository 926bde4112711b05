// The timeline's input: the pointer moves the cursor and shows the tooltip, a drag pans, two
// pointers pinch to zoom, the wheel zooms (or pans, sideways or with Shift), and the keys step
// the cursor and zoom.
import { LABEL_WIDTH } from "./viewport.mjs";

// A drag starts once the pointer has moved this far, so a click does not pan.
const DRAG_FROM = 3;
// How much a wheel step zooms: a touchpad's pinch arrives as a wheel with Ctrl held, in smaller
// steps.
const WHEEL_ZOOM = 0.0015;
const PINCH_WHEEL_ZOOM = 0.01;
// Shift makes the arrows step ten frames.
const SHIFT_STEP = 10;

// Two pointers: the distance between them and the frame halfway, as the pinch began.
function pinchFrom(pointers, viewport) {
  const [x0, x1] = [...pointers.values()];
  return { d: Math.abs(x1 - x0) || 1, view: { ...viewport.view },
    mid: viewport.frameAt((x0 + x1) / 2) };
}

function pinchTo(pinch, pointers, viewport) {
  const [x0, x1] = [...pointers.values()];
  const span = (pinch.view.b - pinch.view.a) * pinch.d / (Math.abs(x1 - x0) || 1);
  const t = (pinch.mid - pinch.view.a) / (pinch.view.b - pinch.view.a);
  viewport.setView(pinch.mid - t * span, pinch.mid + (1 - t) * span);
}

function handlePointers(canvas, timeline, viewport, tooltip) {
  const pointers = new Map();
  let drag = null, pinch = null;
  canvas.addEventListener("pointerdown", ev => {
    canvas.setPointerCapture(ev.pointerId);
    pointers.set(ev.pointerId, ev.offsetX);
    if (pointers.size === 1) drag = { x: ev.offsetX, view: { ...viewport.view }, moved: false };
    if (pointers.size === 2) {
      pinch = pinchFrom(pointers, viewport);
      drag = null;
    }
    timeline.focus();
  });
  canvas.addEventListener("pointermove", ev => {
    if (pointers.has(ev.pointerId)) pointers.set(ev.pointerId, ev.offsetX);
    if (pinch && pointers.size === 2) {
      pinchTo(pinch, pointers, viewport);
      return;
    }
    if (drag && Math.abs(ev.offsetX - drag.x) > DRAG_FROM) {
      drag.moved = true;
      const span = drag.view.b - drag.view.a;
      const perPixel = span / viewport.plotWidth();
      viewport.panTo(drag.view.a + (drag.x - ev.offsetX) * perPixel, span);
      return;
    }
    if (ev.offsetX >= LABEL_WIDTH && ev.offsetX <= viewport.plotRight()) {
      viewport.pointCursor(viewport.frameAt(ev.offsetX));
    }
    tooltip.show(ev.offsetX, ev.offsetY);
  });
  const release = ev => {
    pointers.delete(ev.pointerId);
    if (pointers.size < 2) pinch = null;
    if (pointers.size === 0) drag = null;
  };
  canvas.addEventListener("pointerup", release);
  canvas.addEventListener("pointercancel", release);
  canvas.addEventListener("pointerleave", tooltip.hide);
}

function handleWheel(canvas, viewport) {
  canvas.addEventListener("wheel", ev => {
    ev.preventDefault();
    const dx = ev.shiftKey ? ev.deltaY : ev.deltaX;
    const dy = ev.shiftKey ? 0 : ev.deltaY;
    const span = viewport.view.b - viewport.view.a;
    if (Math.abs(dx) > Math.abs(dy)) {
      const perPixel = span / viewport.plotWidth();
      viewport.panTo(viewport.view.a + dx * perPixel, span);
    } else {
      const factor = Math.exp(dy * (ev.ctrlKey ? PINCH_WHEEL_ZOOM : WHEEL_ZOOM));
      viewport.zoomAt(viewport.frameAt(ev.offsetX), factor);
    }
  }, { passive: false });
}

function handleKeys(timeline, viewport) {
  timeline.addEventListener("keydown", ev => {
    const step = ev.shiftKey ? SHIFT_STEP : 1;
    const vp = viewport;
    const handled = {
      ArrowRight: () => vp.setCursor(vp.cursor + step),
      ArrowLeft: () => vp.setCursor(vp.cursor - step),
      Home: () => vp.setCursor(1),
      End: () => vp.setCursor(vp.frames),
      "+": () => vp.zoomInAt(vp.cursor),
      "=": () => vp.zoomInAt(vp.cursor),
      "-": () => vp.zoomOutAt(vp.cursor),
      "0": () => vp.setView(vp.full.a, vp.full.b),
    }[ev.key];
    if (handled) {
      ev.preventDefault();
      handled();
    }
  });
}

// Wires the timeline element (holding canvas) to the viewport.
export function handleInput(timeline, canvas, viewport, tooltip) {
  handlePointers(canvas, timeline, viewport, tooltip);
  handleWheel(canvas, viewport);
  handleKeys(timeline, viewport);
}
