// The timeline's input. Pointer, pen and touch alike: a click or tap pins the cursor (a click on a
// lane's label selects the lane, and opens or closes a group), a drag pans, two fingers pinch to
// zoom, the mouse's hover shows the pointer's frame and the tooltip. The wheel zooms with Ctrl
// (a touchpad's pinch) or over the ruler, pans sideways or with Shift, and otherwise scrolls the
// lanes as any page scrolls. The keys of the shortcuts' table work from the page's load, wherever
// the focus is but in a text field.
import { shortcutOf } from "./shortcuts.mjs";

// A drag starts once the pointer has moved this far, so a click or a tap does not pan.
const DRAG_FROM = 4;
const TOUCH_DRAG_FROM = 8;
// How much a wheel step zooms: a touchpad's pinch arrives as a wheel with Ctrl held, in smaller
// steps.
const WHEEL_ZOOM = 0.0015;
const PINCH_WHEEL_ZOOM = 0.01;
// A wheel's lines and pages, in pixels.
const LINE_PIXELS = 16;
const PAGE_PIXELS = 400;

function wheelPixels(ev, delta) {
  return delta * (ev.deltaMode === 1 ? LINE_PIXELS : ev.deltaMode === 2 ? PAGE_PIXELS : 1);
}

// Pointer handling on one canvas; yOf(ev) is the pointer's y in the lanes' layout (null on the
// ruler), onClick(x, y, ev) a click or tap, onHover(x, y, ev) a hover, onLeave() its end.
function handlePointers(canvas, viewport, yOf, onClick, onHover, onLeave) {
  const pointers = new Map();
  let drag = null, pinch = null;
  const xOf = ev => ev.clientX - canvas.getBoundingClientRect().left;
  const spread = () => {
    const [a, b] = [...pointers.values()];
    return { d: Math.abs(b - a) || 1, mid: (a + b) / 2 };
  };
  canvas.addEventListener("pointerdown", ev => {
    if (ev.pointerType === "mouse" && ev.button !== 0) return;
    pointers.set(ev.pointerId, xOf(ev));
    if (pointers.size === 1) {
      drag = { x: xOf(ev), view: { ...viewport.view }, moved: false,
        from: ev.pointerType === "touch" ? TOUCH_DRAG_FROM : DRAG_FROM };
      if (ev.pointerType !== "touch") canvas.setPointerCapture(ev.pointerId);
    } else if (pointers.size === 2) {
      const s = spread();
      pinch = { ...s, view: { ...viewport.view }, frame: viewport.frameAt(s.mid) };
      drag = null;
    }
  });
  canvas.addEventListener("pointermove", ev => {
    if (pointers.has(ev.pointerId)) pointers.set(ev.pointerId, xOf(ev));
    if (pinch && pointers.size === 2) {
      const s = spread();
      const span = (pinch.view.b - pinch.view.a) * pinch.d / s.d;
      const t = (s.mid - viewport.plotLeft()) / viewport.plotWidth();
      viewport.setView(pinch.frame - t * span, pinch.frame + (1 - t) * span);
      return;
    }
    if (drag && (drag.moved || Math.abs(xOf(ev) - drag.x) > drag.from)) {
      drag.moved = true;
      const span = drag.view.b - drag.view.a;
      viewport.panTo(drag.view.a + (drag.x - xOf(ev)) * span / viewport.plotWidth(), span);
      onLeave();
      return;
    }
    if (ev.pointerType === "mouse" && !drag) onHover(xOf(ev), yOf(ev), ev);
  });
  const release = ev => {
    const wasTap = drag && !drag.moved && ev.type === "pointerup" && pointers.size === 1;
    pointers.delete(ev.pointerId);
    if (pointers.size < 2) pinch = null;
    if (pointers.size === 0) drag = null;
    if (wasTap) onClick(xOf(ev), yOf(ev), ev);
  };
  canvas.addEventListener("pointerup", release);
  // The browser took the touch for a scroll of the lanes.
  canvas.addEventListener("pointercancel", release);
  canvas.addEventListener("pointerleave", ev => { if (ev.pointerType === "mouse") onLeave(); });
}

function handleWheel(element, viewport, alwaysZoom) {
  element.addEventListener("wheel", ev => {
    const dx = wheelPixels(ev, ev.shiftKey ? ev.deltaY : ev.deltaX);
    const dy = ev.shiftKey ? 0 : wheelPixels(ev, ev.deltaY);
    const x = ev.clientX - element.getBoundingClientRect().left;
    const span = viewport.view.b - viewport.view.a;
    if (Math.abs(dx) > Math.abs(dy)) {
      ev.preventDefault();
      viewport.panTo(viewport.view.a + dx * span / viewport.plotWidth(), span);
    } else if (ev.ctrlKey || alwaysZoom) {
      ev.preventDefault();
      viewport.zoomAt(viewport.frameAt(x), Math.exp(dy * (ev.ctrlKey ? PINCH_WHEEL_ZOOM :
        WHEEL_ZOOM)));
    }
    // Otherwise the lanes scroll, as a page does.
  }, { passive: false });
}

const TYPING = new Set(["INPUT", "TEXTAREA", "SELECT"]);

function handleKeys(document, act) {
  document.addEventListener("keydown", ev => {
    if (ev.ctrlKey || ev.metaKey) return;
    const t = ev.target;
    if (t && (TYPING.has(t.tagName) || t.isContentEditable)) {
      if (ev.key === "Escape") t.blur();
      return;
    }
    // Buttons and links take Enter and Space themselves.
    if ((ev.key === "Enter" || ev.key === " ") && t && t.closest && t.closest("button, a")) return;
    const s = shortcutOf(ev.key, ev.altKey);
    if (!s) return;
    ev.preventDefault();
    act(s.action, ev);
  });
}

// Wires the timeline's parts to the viewport; handlers: {click(x, layoutY), hover(x, layoutY,
// ev), leave(), rulerClick(x)}; act(name, ev) does a shortcut's action.
export function handleInput(document, parts, viewport, handlers, act) {
  const laneY = ev => ev.clientY - parts.lanesCanvas.getBoundingClientRect().top +
    parts.lanes.scrollTop;
  handlePointers(parts.lanesCanvas, viewport, laneY, handlers.click, handlers.hover,
    handlers.leave);
  handlePointers(parts.rulerCanvas, viewport, () => null, x => handlers.rulerClick(x),
    (x, y, ev) => handlers.hover(x, null, ev), handlers.leave);
  handleWheel(parts.lanes, viewport, false);
  handleWheel(parts.ruler, viewport, true);
  handleKeys(document, act);
}
