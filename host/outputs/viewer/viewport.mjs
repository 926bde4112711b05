// Zoom, pan, the pinned cursor and the hover: the span of frames the timeline shows, where a frame
// falls across the canvas, and the frames the cursor is pinned on and the pointer is over. Frames
// run from 1, and frame f holds its values from its own x up to frame f + 1's; the view runs from
// 0 (what the host's arrays held before the first frame) to frames + 1, so that the first and last
// frames are drawn whole. Uses nothing of the browser: the page's input and drawing read and move
// it, and onChange (a redraw) is called after each move.

// The lane labels' column left of the plot: this wide on a wide canvas, narrower on a narrow one,
// never narrower than the least. The room right of the plot holds a value lane's range.
const LABEL_WIDTH = 200;
const LEAST_LABEL_WIDTH = 100;
const LABEL_SHARE = 0.3;
const RIGHT = 48;
const NARROW_RIGHT = 28;
const NARROW_FROM = 640;
// Each lane's box reaches this far past the plot, so a mark on the first or last frame is whole.
export const PAD = 8;
// Frames across the plot at the deepest zoom.
const MIN_SPAN = 6;
// A step of zoom in or out (the keys and the toolbar's buttons) halves or doubles the span.
const ZOOM_STEP = 2;
// The canvas is drawn before the page has laid it out; this is its width until then.
const FIRST_WIDTH = 800;
// A pointer on the boundary between two frames is on the later one, despite rounding.
const ON_BOUNDARY = 1e-6;

export class Viewport {
  constructor(frames, onChange) {
    this.frames = frames;
    this.full = { a: 0, b: frames + 1 };
    this.view = { a: this.full.a, b: this.full.b };
    this.cursor = frames ? 1 : 0;
    this.hover = null;
    this.onChange = onChange;
    this.setWidth(FIRST_WIDTH);
  }

  // The canvas' width in CSS pixels, which sets the label column's.
  setWidth(width) {
    this.width = width;
    this.labelWidth = Math.round(Math.min(LABEL_WIDTH,
      Math.max(LEAST_LABEL_WIDTH, width * LABEL_SHARE)));
    this.right = width < NARROW_FROM ? NARROW_RIGHT : RIGHT;
  }

  plotLeft() { return this.labelWidth; }
  plotWidth() { return Math.max(1, this.width - this.labelWidth - this.right); }
  plotRight() { return this.labelWidth + this.plotWidth(); }
  // The x of frame f on the canvas, and the frame (fractional) at x.
  xOf(f) {
    return this.labelWidth + (f - this.view.a) / (this.view.b - this.view.a) * this.plotWidth();
  }
  frameAt(x) {
    return this.view.a + (x - this.labelWidth) / this.plotWidth() * (this.view.b - this.view.a);
  }
  // The frame played whose span holds x (the nearest played one at the ends).
  frameUnder(x) { return this.clampFrame(Math.floor(this.frameAt(x) + ON_BOUNDARY)); }
  framesPerPixel() { return (this.view.b - this.view.a) / this.plotWidth(); }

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
    this.placeView(mid - span / 2, span);
  }
  // The view of that span from a, moved inside the run.
  placeView(a, span) {
    a = Math.min(Math.max(a, this.full.a), this.full.b - span);
    this.view = { a, b: a + span };
    this.onChange();
  }
  // Zooms by factor (below 1: in) about frame, which stays where it is on the canvas.
  zoomAt(frame, factor) {
    const span = Math.min(Math.max((this.view.b - this.view.a) * factor, this.minSpan()),
      this.fullSpan());
    const t = (frame - this.view.a) / (this.view.b - this.view.a);
    this.placeView(frame - t * span, span);
  }
  zoomInAt(frame) { this.zoomAt(frame, 1 / ZOOM_STEP); }
  zoomOutAt(frame) { this.zoomAt(frame, ZOOM_STEP); }
  // Pans to a view of the same span starting at frame a, inside the run.
  panTo(a, span) { this.placeView(a, span); }

  // The nearest frame to f that was played (0 when none was).
  clampFrame(f) { return Math.min(Math.max(Math.round(f), this.frames ? 1 : 0), this.frames); }
  // Whether frame f is drawn whole in the view.
  inView(f) { return f >= this.view.a && f + 1 <= this.view.b; }
  // Pins the cursor on frame f, and moves the view to it when f is out of sight.
  setCursor(f) {
    this.cursor = this.clampFrame(f);
    if (!this.inView(this.cursor)) {
      const span = this.view.b - this.view.a;
      this.placeView(this.cursor + 0.5 - span / 2, span);
    }
    this.onChange();
  }
  // The frame under the pointer, or null when it is not over the plot.
  setHover(f) {
    const hover = f === null ? null : this.clampFrame(f);
    if (hover === this.hover) return;
    this.hover = hover;
    this.onChange();
  }
}
