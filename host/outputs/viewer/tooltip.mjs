// The tooltip over the timeline: the frame and time under the pointer, and the host calls and
// expectations drawn near it.
import { timeAt } from "./series.mjs";
import { timeText } from "./format.mjs";
import { LABEL_WIDTH } from "./viewport.mjs";

// How near the pointer a call or an expectation must be drawn to be listed, and how many are.
const CALL_REACH = 5;
const EXPECTATION_REACH = 6;
const MOST_LISTED = 12;
// Where the tooltip sits from the pointer, and how far it keeps from the canvas' right edge.
const OFFSET_X = 14;
const OFFSET_Y = 10;
const EDGE = 4;

export function makeTooltip(element, viewport, run, drawn) {
  function hide() { element.style.display = "none"; }

  // Shows the tooltip for the pointer at (x, y) on the canvas.
  function show(x, y) {
    const near = [];
    const d = drawn();
    if (d) {
      for (const c of d.calls) {
        if (Math.abs(c.x - x) < CALL_REACH) near.push(`${c.text} (line ${c.line})`);
      }
      for (const e of d.expectations) {
        if (Math.abs(e.x - x) < EXPECTATION_REACH) {
          near.push(e.held ? `line ${e.line}: ${e.text} held` : e.detail);
        }
      }
    }
    const f = Math.round(viewport.frameAt(x));
    if (x < LABEL_WIDTH || f < 1 || f > run.frames) { hide(); return; }
    element.textContent = `frame ${f} · ${timeText(timeAt(run.clock, f), run.runMs)}` +
      (near.length ? "\n" + near.slice(0, MOST_LISTED).join("\n") : "");
    element.style.display = "block";
    const left = Math.min(x + OFFSET_X, viewport.width - element.offsetWidth - EDGE);
    element.style.left = left + "px";
    element.style.top = Math.max(y - OFFSET_Y, 0) + "px";
  }

  return { show, hide };
}
