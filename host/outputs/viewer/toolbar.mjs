// The toolbar: zoom out and in about the cursor, the whole run, the zoom slider, and the frames
// in view.
// The slider runs from 0 (the whole run) to this (the deepest zoom).
export const SLIDER_STEPS = 1000;

export function makeToolbar(toolbar, viewport) {
  const zoom = toolbar.querySelector("input");
  const inView = toolbar.querySelector(".view");
  toolbar.addEventListener("click", ev => {
    const act = ev.target.dataset && ev.target.dataset.act;
    if (act === "in") viewport.zoomInAt(viewport.cursor);
    if (act === "out") viewport.zoomOutAt(viewport.cursor);
    if (act === "all") viewport.setView(viewport.full.a, viewport.full.b);
  });
  zoom.addEventListener("input", ev => {
    const span = viewport.spanOfFraction(Number(ev.target.value) / SLIDER_STEPS);
    const { a, b } = viewport.view;
    const centre = viewport.cursor >= a && viewport.cursor <= b ? viewport.cursor : (a + b) / 2;
    viewport.zoomAt(centre, span / (b - a));
  });

  // Shows the view's zoom on the slider and its frames beside it.
  function show() {
    zoom.value = String(Math.round(viewport.zoomFraction() * SLIDER_STEPS));
    const { a, b } = viewport.view, frames = viewport.frames;
    inView.textContent = frames === 0 ? "no frames" :
      `frames ${Math.max(1, Math.ceil(a))} to ${Math.min(frames, Math.floor(b))}`;
  }
  return { show };
}
