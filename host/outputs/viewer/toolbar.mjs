// The toolbar: zoom out and in about the cursor, the whole run, the zoom slider; the previous and
// next change on the selected lane, the next failed expectation or difference; "go to" a frame or
// a time; a marker on the cursor; the frames in view; the cab view's drawer and the shortcuts.
// Each button names an action (data-act) that act() carries out.
import { fitText } from "./paint.mjs";

// The slider runs from 0 (the whole run) to this (the deepest zoom).
export const SLIDER_STEPS = 1000;
// The selected lane's name is shortened to this many pixels.
const LANE_NAME_WIDTH = 150;
const NAME_FONT = "13px system-ui, sans-serif";

export function makeToolbar(toolbar, viewport, act, goTo) {
  const zoom = toolbar.querySelector("input[type=range]");
  const inView = toolbar.querySelector(".view");
  const laneName = toolbar.querySelector(".selected-lane");
  const form = toolbar.querySelector("form.goto");
  const measure = document.createElement("canvas").getContext("2d");
  measure.font = NAME_FONT;
  toolbar.addEventListener("click", ev => {
    const button = ev.target.closest("button[data-act]");
    if (button) act(button.dataset.act);
  });
  zoom.addEventListener("input", ev => {
    const span = viewport.spanOfFraction(Number(ev.target.value) / SLIDER_STEPS);
    const { a, b } = viewport.view;
    const centre = viewport.cursor >= a && viewport.cursor <= b ? viewport.cursor : (a + b) / 2;
    viewport.zoomAt(centre, span / (b - a));
  });
  form.addEventListener("submit", ev => {
    ev.preventDefault();
    const field = form.elements.goto;
    const why = goTo(field.value);
    field.setCustomValidity(why || "");
    field.reportValidity();
    if (!why) field.blur();
  });
  form.elements.goto.addEventListener("input", ev => ev.target.setCustomValidity(""));

  // Shows the view's zoom on the slider, its frames beside it and the selected lane's name.
  function show(lane) {
    zoom.value = String(Math.round(viewport.zoomFraction() * SLIDER_STEPS));
    const { a, b } = viewport.view, frames = viewport.frames;
    inView.textContent = frames === 0 ? "no frames" :
      `frames ${Math.max(1, Math.ceil(a))} to ${Math.min(frames, Math.floor(b))}`;
    const name = lane ? lane.label : "";
    laneName.textContent = fitText(measure, name, LANE_NAME_WIDTH);
    laneName.title = `the selected lane: ${name} (↑ ↓, or click a label)`;
  }
  const focusGoTo = () => form.elements.goto.focus();
  return { show, focusGoTo };
}
