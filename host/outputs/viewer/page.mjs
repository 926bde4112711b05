// The page's structure: the header with the run's facts and the toolbar, the list of failed
// expectations, the timeline (its ruler above the lanes' scroller) with the cab view beside it (a
// drawer of its own on a narrow screen), the drawer of panels along the bottom (events, markers,
// lanes, differences, legend) and the list of shortcuts.
import { timeText, escapeHtml, counted } from "./format.mjs";
import { SLIDER_STEPS } from "./toolbar.mjs";

const BODY = `
    <header>
      <div class="title"><h1></h1> <span class="facts"></span></div>
      <div class="toolbar" role="toolbar">
        <span class="group">
          <button data-act="out" title="Zoom out (-)">−</button>
          <input type="range" min="0" max="${SLIDER_STEPS}" value="0" aria-label="zoom">
          <button data-act="in" title="Zoom in (+)">+</button>
          <button data-act="all" title="The whole run (0)">whole run</button>
        </span>
        <span class="group">
          <button data-act="prev-change" title="Previous change on the selected lane (Shift+N)">◂</button>
          <span class="selected-lane" title="The selected lane (↑ ↓, or click a label)"></span>
          <button data-act="next-change" title="Next change on the selected lane (n)">▸</button>
        </span>
        <span class="group failure-buttons" hidden>
          <button data-act="next-failure" title="Next failed expectation (f)">next failure</button>
        </span>
        <span class="group difference-buttons" hidden>
          <button data-act="next-difference" title="Next difference (d)">next difference</button>
        </span>
        <form class="group goto" autocomplete="off">
          <input name="goto" type="text" placeholder="go to frame, time" aria-label="go to"
            title="A frame (1234) or a time (12.5 s, 1:02, 500 ms); g">
        </form>
        <button data-act="marker" title="Drop a marker on the cursor (m)">marker</button>
        <span class="view"></span>
        <button data-act="cab" class="cab-toggle" title="The cab view (c)">cab</button>
        <button data-act="help" title="Keys and gestures (?)">?</button>
      </div>
    </header>
    <section class="failures" hidden><h2></h2><ul></ul></section>
    <main class="workspace">
      <div class="timeline">
        <div class="ruler"><canvas aria-label="time ruler"></canvas></div>
        <div class="lanes" tabindex="0" aria-label="lanes"><canvas></canvas>
          <div class="spacer"></div></div>
        <div class="tooltip" role="tooltip"></div>
      </div>
      <aside class="cab" aria-live="polite"><button class="close" data-act="cab"
        aria-label="close the cab view">×</button><div class="cab-body"></div></aside>
    </main>
    <section class="drawer">
      <nav class="tabs" role="tablist"></nav>
      <div class="panel" hidden></div>
    </section>
    <div class="help" role="dialog" aria-label="keys and gestures" hidden></div>`;

function factsHtml(run, comparison) {
  const held = run.expectations.length - run.failed.length;
  const heard = run.host ? (run.hostAssumed ?
    `, sounds as ${escapeHtml(run.host)} plays them (no host given: ${escapeHtml(run.host)} ` +
    `assumed)` : `, played as ${escapeHtml(run.host)} calls a plug-in`) : "";
  const against = comparison ? ` · against ${escapeHtml(comparison.theirLabel)} ` +
    `${escapeHtml(comparison.theirFile)}: <span class="${comparison.frameCount ? "failed" : ""}">` +
    `${comparison.frameCount ? counted(comparison.frameCount, "frame") + " differ" :
      "the same"}</span>` : "";
  return `${run.frames} frames, ${escapeHtml(timeText(run.runMs, run.runMs))} of run time` +
    (run.marked ? ", unwritten slots marked" : "") + heard +
    (run.calls.length || run.expectations.length ? ` · expectations: ${held} held, ` +
      `<span class="${run.failed.length ? "failed" : ""}">${run.failed.length} failed</span>` :
      "") + against;
}

// The failed expectations, each a link to its frame (goToFrame is called with it).
function listFailures(section, failed, goToFrame) {
  section.hidden = false;
  section.querySelector("h2").textContent =
    failed.length === 1 ? "1 expectation failed" : failed.length + " expectations failed";
  section.querySelector("ul").innerHTML = failed.slice(0, 200).map((e, i) =>
    `<li><a data-failure="${i}" href="#">${escapeHtml(e.detail)}</a></li>`).join("") +
    (failed.length > 200 ? `<li>… and ${failed.length - 200} more (f: the next)</li>` : "");
  section.addEventListener("click", ev => {
    const a = ev.target.closest("a[data-failure]");
    if (!a) return;
    ev.preventDefault();
    goToFrame(failed[Number(a.dataset.failure)].frame);
  });
}

// Writes the page of a decoded run into document's body; returns its parts.
export function buildPage(document, run, comparison, goToFrame) {
  document.title = comparison && comparison.ofTraces ?
    `${run.title} and ${comparison.theirFile} · atshost diff` : run.title + " · atshost run";
  document.body.innerHTML = BODY;
  document.querySelector("h1").textContent = run.title;
  document.querySelector(".facts").innerHTML = factsHtml(run, comparison);
  if (run.failed.length) listFailures(document.querySelector(".failures"), run.failed, goToFrame);
  document.querySelector(".failure-buttons").hidden = run.failed.length === 0;
  document.querySelector(".difference-buttons").hidden = !comparison || !comparison.frameCount;
  const q = s => document.querySelector(s);
  return {
    timeline: q(".timeline"), ruler: q(".ruler"), rulerCanvas: q(".ruler canvas"),
    lanes: q(".lanes"), lanesCanvas: q(".lanes canvas"), spacer: q(".lanes .spacer"),
    tooltip: q(".tooltip"), cab: q(".cab"), cabBody: q(".cab-body"), toolbar: q(".toolbar"),
    drawer: q(".drawer"), help: q(".help"),
  };
}
