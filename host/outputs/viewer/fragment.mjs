// The page's place in its URL's fragment, so that a link reopens it: the view, the pinned cursor,
// the markers, the selected lane, the lanes hidden, the groups open and the lanes' order where it
// was changed. Read back leniently: what does not parse is left as it is. Uses nothing of the
// browser.
import { MOST_MARKERS, LONGEST_NAME } from "./markers.mjs";

// Frames are written to this many decimals (a view may start between frames).
const VIEW_DECIMALS = 2;
const LIST = ",";
const PAIR = "~";

const number = v => (v === "" || v === undefined ? NaN : Number(v));
const ids = v => (v ? v.split(LIST).map(decodeURIComponent) : []);
const idList = list => [...list].map(encodeURIComponent).join(LIST);

// The fragment (without "#") of a page state.
export function encodeFragment(s) {
  const parts = [`v=${s.view.a.toFixed(VIEW_DECIMALS)}${PAIR}${s.view.b.toFixed(VIEW_DECIMALS)}`,
    `c=${s.cursor}`];
  if (s.markers.length) {
    parts.push("m=" + s.markers.map(m => `${m.frame}${PAIR}${encodeURIComponent(m.name)}`)
      .join(LIST));
  }
  if (s.selected) parts.push(`sel=${encodeURIComponent(s.selected)}`);
  if (s.hidden.size) parts.push(`hide=${idList(s.hidden)}`);
  if (s.expanded.size) parts.push(`open=${idList(s.expanded)}`);
  if (s.order) parts.push(`order=${idList(s.order)}`);
  return parts.join("&");
}

// What a fragment says, each part only where it parses: {view, cursor, markers, selected, hidden,
// expanded, order}.
export function decodeFragment(text) {
  const out = {};
  for (const part of text.replace(/^#/, "").split("&")) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    const key = part.slice(0, eq), value = part.slice(eq + 1);
    try {
      if (key === "v") {
        const [a, b] = value.split(PAIR).map(number);
        if (isFinite(a) && isFinite(b) && b > a) out.view = { a, b };
      } else if (key === "c") {
        const c = number(value);
        if (Number.isInteger(c)) out.cursor = c;
      } else if (key === "m") {
        out.markers = value.split(LIST).slice(0, MOST_MARKERS).map(m => {
          const at = m.indexOf(PAIR);
          return { frame: number(m.slice(0, at)),
            name: decodeURIComponent(m.slice(at + 1)).slice(0, LONGEST_NAME) };
        }).filter(m => Number.isInteger(m.frame));
      } else if (key === "sel") {
        out.selected = decodeURIComponent(value);
      } else if (key === "hide") {
        out.hidden = new Set(ids(value));
      } else if (key === "open") {
        out.expanded = new Set(ids(value));
      } else if (key === "order") {
        out.order = ids(value);
      }
    } catch {
      // A malformed escape: that part is left out.
    }
  }
  return out;
}
