// Zoom, pan and cursor: the span of frames the timeline shows, the cursor's frame, and where a
// frame falls across the canvas. Frames run from 1; the view runs from 0 to frames + 1 so that the
// first and last frames are drawn whole. Uses nothing of the browser: the page's input and drawing
// read and move it, and onChange (a redraw) is called after each move.

// The lane labels' column, left of the plot, and the room right of it (a value lane's range).
export const LABEL_WIDTH = 198;
const RIGHT = 56;
// Each lane's box reaches this far past the plot, so a mark on the first or last frame is whole.
export const PAD = 8;
// Frames across the plot at the deepest zoom.
const MIN_SPAN = 6;
// A step of zoom in or out (the keys and the toolbar's buttons) halves or doubles the span.
const ZOOM_STEP = 2;
// The canvas is drawn before the page has laid it out; this is its width until then.
const FIRST_WIDTH = 800;

export class Viewport {
  constructor(frames, onChange) {
    this.frames = frames;
    this.full = { a: 0, b: frames + 1 };
    this.view = { a: this.full.a, b: this.full.b };
    this.cursor = frames ? 1 : 0;
    this.width = FIRST_WIDTH;
    this.onChange = onChange;
  }

  plotWidth() { return this.width - LABEL_WIDTH - RIGHT; }
  plotRight() { return LABEL_WIDTH + this.plotWidth(); }
  // The x of frame f on the canvas, and the frame at x.
  xOf(f) {
    return LABEL_WIDTH + (f - this.view.a) / (this.view.b - this.view.a) * this.plotWidth();
  }
  frameAt(x) {
    return this.view.a + (x - LABEL_WIDTH) / this.plotWidth() * (this.view.b - this.view.a);
  }

  fullSpan() { return this.full.b - this.full.a; }
  minSpan() { return Math.min(MIN_SPAN, this.fullSpan()); }
  // How far in the view is zoomed: 0 the whole run, 1 the deepest zoom, on a log scale.
  zoomFraction() {
    const lo = Math.log(this.minSpan()), hi = Math.log(this.fullSpan());
    return hi > lo ? (hi - Math.log(this.view.b - this.view.a)) / (hi - lo) : 0;
  }
  // The span of a zoom fraction, the inverse of zoomFraction.
  spanOfFraction(fraction) {
    const lo = Math.log(this.minSpan()), hi = Math.log(this.fullSpan());
    return Math.exp(hi - fraction * (hi - lo));
  }

  // Shows [a, b], its span kept within the zoom's limits about its middle, inside the run.
  setView(a, b) {
    const span = Math.min(Math.max(b - a, this.minSpan()), this.fullSpan());
    const mid = (a + b) / 2;
    a = mid - span / 2;
    if (a < this.full.a) a = this.full.a;
    if (a + span > this.full.b) a = this.full.b - span;
    this.view = { a, b: a + span };
    this.onChange();
  }
  // Zooms by factor (below 1: in) about frame, which stays where it is on the canvas.
  zoomAt(frame, factor) {
    const span = Math.min(Math.max((this.view.b - this.view.a) * factor, this.minSpan()),
      this.fullSpan());
    const t = (frame - this.view.a) / (this.view.b - this.view.a);
    const a = frame - t * span;
    this.setView(a, a + span);
    // setView centres on the midpoint; keep the frame under the pointer where it was instead.
    const shift = Math.min(Math.max(a, this.full.a), this.full.b - span);
    this.view = { a: shift, b: shift + span };
  }
  zoomInAt(frame) { this.zoomAt(frame, 1 / ZOOM_STEP); }
  zoomOutAt(frame) { this.zoomAt(frame, ZOOM_STEP); }
  // Pans to a view of the same span starting at frame a, inside the run.
  panTo(a, span) {
    a = Math.min(Math.max(a, this.full.a), this.full.b - span);
    this.view = { a, b: a + span };
    this.onChange();
  }

  // The nearest frame to f that was played (0 when none was).
  clampFrame(f) { return Math.min(Math.max(Math.round(f), this.frames ? 1 : 0), this.frames); }
  // Moves the cursor to frame f, and the view with it when f is out of sight.
  setCursor(f) {
    this.cursor = this.clampFrame(f);
    if (this.cursor < this.view.a + 0.5 || this.cursor > this.view.b - 0.5) {
      const span = this.view.b - this.view.a;
      this.setView(this.cursor - span / 2, this.cursor + span / 2);
    }
    this.onChange();
  }
  // Puts the cursor on frame f where the pointer is, leaving the view alone.
  pointCursor(f) {
    this.cursor = this.clampFrame(f);
    this.onChange();
  }
}
