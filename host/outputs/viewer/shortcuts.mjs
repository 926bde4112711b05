// The keyboard shortcuts: one table that the key handling follows and the `?` list shows. A key is
// the browser's name for it, with "Alt+" before it when Alt is held. Uses nothing of the browser.
import { escapeHtml } from "./format.mjs";

export const SHORTCUTS = [
  { keys: ["ArrowRight"], shown: "→", action: "frameRight", what: "next frame (Shift: 10)" },
  { keys: ["ArrowLeft"], shown: "←", action: "frameLeft", what: "previous frame (Shift: 10)" },
  { keys: ["Home"], shown: "Home", action: "firstFrame", what: "first frame" },
  { keys: ["End"], shown: "End", action: "lastFrame", what: "last frame" },
  { keys: ["n"], shown: "n", action: "nextChange", what: "next change on the selected lane" },
  { keys: ["N", "p"], shown: "Shift+N, p", action: "previousChange",
    what: "previous change on the selected lane" },
  { keys: ["f"], shown: "f", action: "nextFailure", what: "next failed expectation" },
  { keys: ["F"], shown: "Shift+F", action: "previousFailure",
    what: "previous failed expectation" },
  { keys: ["d"], shown: "d", action: "nextDifference", what: "next difference from the other run" },
  { keys: ["D"], shown: "Shift+D", action: "previousDifference", what: "previous difference" },
  { keys: ["g"], shown: "g", action: "goTo", what: "go to a frame or a time" },
  { keys: ["/"], shown: "/", action: "search", what: "search the events" },
  { keys: ["m"], shown: "m", action: "marker", what: "drop a marker on the cursor" },
  { keys: ["ArrowDown", "j"], shown: "↓, j", action: "laneDown", what: "select the lane below" },
  { keys: ["ArrowUp", "k"], shown: "↑, k", action: "laneUp", what: "select the lane above" },
  { keys: ["Alt+ArrowDown"], shown: "Alt+↓", action: "moveLaneDown",
    what: "move the selected lane down" },
  { keys: ["Alt+ArrowUp"], shown: "Alt+↑", action: "moveLaneUp",
    what: "move the selected lane up" },
  { keys: ["Enter", " "], shown: "Enter, Space", action: "toggleGroup",
    what: "open or close the selected group" },
  { keys: ["h"], shown: "h", action: "hideLane", what: "hide the selected lane (Lanes: show)" },
  { keys: ["+", "="], shown: "+", action: "zoomIn", what: "zoom in about the cursor" },
  { keys: ["-"], shown: "-", action: "zoomOut", what: "zoom out" },
  { keys: ["0"], shown: "0", action: "wholeRun", what: "the whole run" },
  { keys: ["c"], shown: "c", action: "cab", what: "open or close the cab view (narrow screens)" },
  { keys: ["?"], shown: "?", action: "help", what: "this list" },
  { keys: ["Escape"], shown: "Esc", action: "close", what: "close this list, the search or a drawer" },
];

// The gestures the `?` list shows beside the keys.
export const GESTURES = [
  ["click, tap", "pin the cursor on a frame (the cab view shows it)"],
  ["hover", "preview a frame: a line, and a tooltip for the lane under the pointer"],
  ["drag", "pan"],
  ["wheel over the ruler, Ctrl+wheel, pinch", "zoom about the pointer"],
  ["wheel", "scroll the lanes"],
  ["Shift+wheel, sideways wheel", "pan"],
  ["click a lane's label", "select it; a group's ▸ opens it"],
];

const BY_KEY = new Map(SHORTCUTS.flatMap(s => s.keys.map(k => [k, s])));

// The shortcut of a key event, or undefined.
export function shortcutOf(key, alt) {
  return BY_KEY.get((alt ? "Alt+" : "") + key);
}

// The `?` list: the keys, the gestures, and that the address keeps the page's place.
export function shortcutsHtml() {
  const rows = list => list.map(([k, what]) => `<tr><th>${escapeHtml(k)}</th>` +
    `<td>${escapeHtml(what)}</td></tr>`).join("");
  return `<div class="help-box"><button class="close" data-act="help" aria-label="close">×</button>
    <h2>Keys</h2><table>${rows(SHORTCUTS.map(s => [s.shown, s.what]))}</table>
    <h2>Pointer and touch</h2><table>${rows(GESTURES)}</table><p>The page keeps its place (view,
    cursor, markers, lanes) in its address: a link to it opens the same place.</p></div>`;
}
