// The page's structure: the header with the run's facts and the toolbar, the list of failed
// expectations, the timeline and the cab view beside it.
import { timeText, escapeHtml } from "./format.mjs";
import { SLIDER_STEPS } from "./toolbar.mjs";

const BODY = `
    <header>
      <h1></h1>
      <span class="facts"></span>
      <div class="toolbar">
        <button data-act="out" title="Zoom out (-)">−</button>
        <input type="range" min="0" max="${SLIDER_STEPS}" value="0" aria-label="zoom">
        <button data-act="in" title="Zoom in (+)">+</button>
        <button data-act="all" title="Show the whole run (0)">whole run</button>
        <span class="view"></span>
        <span class="help">wheel or pinch: zoom · drag: pan · ← →: frame by frame
          (Shift: 10) · Home/End</span>
      </div>
    </header>
    <section class="failures" hidden><h2></h2><ul></ul></section>
    <main>
      <div class="timeline" tabindex="0"><canvas></canvas><div class="tooltip"></div></div>
      <aside class="cab" aria-live="polite"></aside>
    </main>`;

function factsHtml(run) {
  const held = run.expectations.length - run.failed.length;
  return `${run.frames} frames, ${escapeHtml(timeText(run.runMs, run.runMs))} of run time` +
    (run.marked ? ", unwritten slots marked" : "") +
    (run.host ? `, played as ${escapeHtml(run.host)} calls a plug-in` : "") +
    ` · expectations: ${held} held, ` +
    `<span class="${run.failed.length ? "failed" : ""}">${run.failed.length} failed</span>`;
}

// The failed expectations, each a link to its frame (goToFrame is called with it).
function listFailures(section, failed, goToFrame) {
  section.hidden = false;
  section.querySelector("h2").textContent =
    failed.length === 1 ? "1 expectation failed" : failed.length + " expectations failed";
  section.querySelector("ul").innerHTML = failed.map((e, i) =>
    `<li><a data-failure="${i}">${escapeHtml(e.detail)}</a></li>`).join("");
  section.addEventListener("click", ev => {
    const a = ev.target.closest("a[data-failure]");
    if (a) goToFrame(failed[Number(a.dataset.failure)].frame);
  });
}

// Writes the page of a decoded run into document's body; returns its parts.
export function buildPage(document, run, goToFrame) {
  document.title = run.title + " · atshost run";
  document.body.innerHTML = BODY;
  document.querySelector("h1").textContent = run.title;
  document.querySelector(".facts").innerHTML = factsHtml(run);
  if (run.failed.length) listFailures(document.querySelector(".failures"), run.failed, goToFrame);
  const timeline = document.querySelector(".timeline");
  return {
    timeline,
    tooltip: timeline.querySelector(".tooltip"),
    cab: document.querySelector(".cab"),
    toolbar: document.querySelector(".toolbar"),
  };
}
