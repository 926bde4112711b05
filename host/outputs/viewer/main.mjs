// The trace page of one atshost run, put together: the run's data read from the page itself
// (#run-data, and #compare-data against another run; nothing is fetched from anywhere), the page
// built, and its timeline, cab view, toolbar, drawer and input wired to one viewport and one set
// of lanes; every change redraws them once, on the next animation frame, and keeps the page's
// place in the URL's fragment.
//
// Sections, inside openTracePage: the parts made; notes and the fragment; drawing; the lanes and
// the cursor moved from lists; the actions of the keys and buttons; the pointer's input; the
// fragment read back; the handle for scripts.
import { decodeRun } from "./data.mjs";
import { decodeComparison, nextSpanFrame, previousSpanFrame } from "./compare.mjs";
import { Viewport } from "./viewport.mjs";
import { laneCatalogue, defaultLaneState, layoutLanes, rowAt, moveLane, chooseLanes }
  from "./lanes.mjs";
import { buildEvents } from "./events.mjs";
import { laneChange, failureFrom, goToFrame } from "./navigate.mjs";
import { markerName, addMarker } from "./markers.mjs";
import { encodeFragment, decodeFragment } from "./fragment.mjs";
import { shortcutsHtml } from "./shortcuts.mjs";
import { makeTimeline } from "./timeline.mjs";
import { cabHtml } from "./cab.mjs";
import { makeToolbar } from "./toolbar.mjs";
import { buildPage } from "./page.mjs";
import { makeDrawer } from "./drawer.mjs";
import { makeTooltip } from "./tooltip.mjs";
import { handleInput } from "./input.mjs";

// A frame gone to from a list is shown with this many frames either side, unless in view.
const FOCUS_HALF_SPAN = 20;
// The URL is kept at most this often while the view moves.
const FRAGMENT_DELAY_MS = 250;
// A note in the toolbar stays this long.
const NOTE_MS = 2500;
// Shift makes the arrows step ten frames.
const SHIFT_STEP = 10;

function openTracePage(document, window) {
  const json = id => document.getElementById(id) && JSON.parse(document.getElementById(id)
    .textContent);
  const run = decodeRun(json("run-data"));
  const comparison = decodeComparison(json("compare-data"));
  const catalogue = laneCatalogue(run, comparison);
  const lanes = defaultLaneState(catalogue);
  const defaultOrder = lanes.order.join();
  let layout = layoutLanes(catalogue, lanes);
  let markers = [], events = null, pending = false, cabFrame = -1, fragmentTimer = 0;
  let noteTimer = 0, lastFragment = "";
  const viewport = new Viewport(run.frames, schedule);
  const parts = buildPage(document, run, comparison, f => pick(f, null));
  const state = { layout: () => layout, selected: () => lanes.selected, markers: () => markers };
  const timeline = makeTimeline(parts, viewport, run, comparison, state);
  const tooltip = makeTooltip(parts.tooltip, viewport, run, comparison, timeline.drawn);
  const toolbar = makeToolbar(parts.toolbar, viewport, act, goTo);
  const styles = getComputedStyle(document.documentElement);
  const drawer = makeDrawer(parts.drawer, {
    run, comparison, viewport, events: () => (events ||= buildEvents(run, comparison)),
    markers: () => markers, setMarkers, pick, addMarker: () => act("marker"),
    lanes: { catalogue, state: lanes, changed: lanesChanged },
    color: name => styles.getPropertyValue("--" + name).trim(), resized: schedule,
  });
  parts.help.innerHTML = shortcutsHtml();
  parts.help.addEventListener("click", ev => {
    if (ev.target === parts.help || ev.target.closest("[data-act=help]")) act("help");
  });
  parts.cab.addEventListener("click", ev => { if (ev.target.closest("[data-act=cab]")) act("cab"); });

  function note(text) {
    const view = parts.toolbar.querySelector(".view");
    clearTimeout(noteTimer);
    view.dataset.note = text;
    view.classList.add("note");
    noteTimer = setTimeout(() => { view.classList.remove("note"); delete view.dataset.note; },
      NOTE_MS);
  }

  function keepFragment() {
    const frag = encodeFragment({ view: viewport.view, cursor: viewport.cursor, markers,
      selected: lanes.selected, hidden: lanes.hidden, expanded: lanes.expanded,
      order: lanes.order.join() === defaultOrder ? null : lanes.order });
    if (frag === lastFragment) return;
    lastFragment = frag;
    window.history.replaceState(null, "", "#" + frag);
  }

  function redraw() {
    timeline.draw();
    toolbar.show(catalogue.byId.get(lanes.selected));
    if (cabFrame !== viewport.cursor) {
      cabFrame = viewport.cursor;
      parts.cabBody.innerHTML = cabHtml(run, viewport.cursor, comparison);
      parts.toolbar.querySelector(".cab-toggle").textContent = `cab · ${viewport.cursor}`;
      drawer.cursorMoved();
    }
    clearTimeout(fragmentTimer);
    fragmentTimer = setTimeout(keepFragment, FRAGMENT_DELAY_MS);
  }
  function schedule() {
    if (pending) return;
    pending = true;
    window.requestAnimationFrame(() => {
      pending = false;
      redraw();
    });
  }

  function relayout() {
    layout = layoutLanes(catalogue, lanes);
    schedule();
  }
  function lanesChanged() {
    relayout();
    drawer.changed("lanes");
  }
  function setMarkers(list) {
    markers = list;
    drawer.changed("markers");
    schedule();
  }

  // Scrolls the lanes so that the row of lane id is in sight.
  function reveal(id) {
    const row = layout.rows.find(r => r.lane.id === id);
    if (!row) return;
    timeline.sizeSpacer();
    const el = parts.lanes;
    if (row.y < el.scrollTop || row.y + row.height > el.scrollTop + el.clientHeight) {
      el.scrollTop = Math.max(0, row.y - el.clientHeight / 3);
    }
  }
  function select(id) {
    const lane = catalogue.byId.get(id);
    if (!lane) return;
    if (lane.group && !lanes.expanded.has(lane.group)) lanes.expanded.add(lane.group);
    lanes.hidden.delete(id);
    if (lane.group) lanes.hidden.delete(lane.group);
    lanes.selected = id;
    relayout();
    reveal(id);
  }
  // Pins the cursor on frame f from a list, showing it with some frames around when out of
  // sight; selects the lane (by id) it belongs to.
  function pick(f, id) {
    if (id) select(id);
    if (!viewport.inView(f)) {
      const span = Math.min(viewport.view.b - viewport.view.a, 2 * FOCUS_HALF_SPAN);
      viewport.setView(f + 0.5 - span / 2, f + 0.5 + span / 2);
    }
    viewport.setCursor(f);
  }
  function goTo(text) {
    const where = goToFrame(run, text);
    if (where.why) return where.why;
    pick(where.frame, null);
    return "";
  }
  function jump(f, what) {
    if (f === undefined) note(`no ${what}`);
    else pick(f, null);
  }

  const ACTIONS = {
    frameRight: ev => viewport.setCursor(viewport.cursor + (ev && ev.shiftKey ? SHIFT_STEP : 1)),
    frameLeft: ev => viewport.setCursor(viewport.cursor - (ev && ev.shiftKey ? SHIFT_STEP : 1)),
    firstFrame: () => viewport.setCursor(1),
    lastFrame: () => viewport.setCursor(viewport.frames),
    nextChange: () => changeOnLane(1),
    previousChange: () => changeOnLane(-1),
    nextFailure: () => jump(failureFrom(run, viewport.cursor, 1), "failed expectation after this"),
    previousFailure: () => jump(failureFrom(run, viewport.cursor, -1),
      "failed expectation before this"),
    nextDifference: () => jump(comparison && nextSpanFrame(comparison.frames, viewport.cursor),
      "difference after this"),
    previousDifference: () => jump(comparison &&
      previousSpanFrame(comparison.frames, viewport.cursor), "difference before this"),
    goTo: () => toolbar.focusGoTo(),
    search: () => drawer.focusSearch(),
    marker: () => {
      const f = viewport.cursor;
      if (!run.frames) return;
      setMarkers(addMarker(markers, f, markerName(run, f, markers.length + 1)));
      if (!drawer.tab()) drawer.show("markers");
    },
    laneDown: () => stepLane(1),
    laneUp: () => stepLane(-1),
    moveLaneDown: () => { if (moveLane(catalogue, lanes, lanes.selected, 1)) lanesChanged(); },
    moveLaneUp: () => { if (moveLane(catalogue, lanes, lanes.selected, -1)) lanesChanged(); },
    toggleGroup: () => toggleGroup(lanes.selected),
    hideLane: () => {
      const id = lanes.selected;
      stepLane(1) || stepLane(-1);
      lanes.hidden.add(id);
      lanesChanged();
    },
    zoomIn: () => viewport.zoomInAt(viewport.cursor + 0.5),
    zoomOut: () => viewport.zoomOutAt(viewport.cursor + 0.5),
    wholeRun: () => viewport.setView(viewport.full.a, viewport.full.b),
    cab: () => { document.body.classList.toggle("cab-open"); schedule(); },
    help: () => { parts.help.hidden = !parts.help.hidden; },
    close: () => {
      if (!parts.help.hidden) parts.help.hidden = true;
      else if (document.body.classList.contains("cab-open")) ACTIONS.cab();
      else if (drawer.tab()) drawer.show(null);
    },
  };
  // The toolbar's buttons, by their data-act.
  const BUTTONS = { in: "zoomIn", out: "zoomOut", all: "wholeRun", "prev-change": "previousChange",
    "next-change": "nextChange", "next-failure": "nextFailure",
    "next-difference": "nextDifference", marker: "marker", cab: "cab", help: "help" };
  function act(name, ev) { (ACTIONS[name] || ACTIONS[BUTTONS[name]])(ev); }

  function changeOnLane(dir) {
    const lane = catalogue.byId.get(lanes.selected);
    const f = laneChange(run, comparison, lane, viewport.cursor, dir);
    if (f === undefined) note(`no change on ${lane.label} ${dir > 0 ? "after" : "before"} this`);
    else pick(f, null);
  }
  function stepLane(dir) {
    const ids = layout.rows.map(r => r.lane.id);
    const at = ids.indexOf(lanes.selected) + dir;
    if (at < 0 || at >= ids.length) return false;
    lanes.selected = ids[at];
    reveal(ids[at]);
    schedule();
    return true;
  }
  function toggleGroup(id) {
    const lane = catalogue.byId.get(id);
    const group = lane.kind === "group" ? id : lane.group;
    if (!group) return;
    if (lanes.expanded.has(group)) lanes.expanded.delete(group); else lanes.expanded.add(group);
    lanes.selected = group;
    lanesChanged();
  }

  handleInput(document, parts, viewport, {
    click: (x, y) => {
      const row = rowAt(layout, y);
      if (x < viewport.plotLeft()) {
        if (!row) return;
        if (row.lane.kind === "group") toggleGroup(row.lane.id);
        else select(row.lane.id);
        return;
      }
      if (row) lanes.selected = row.lane.id;
      viewport.setCursor(viewport.frameUnder(x));
    },
    rulerClick: x => { if (x >= viewport.plotLeft()) viewport.setCursor(viewport.frameUnder(x)); },
    hover: (x, y, ev) => {
      const over = x >= viewport.plotLeft() && x <= viewport.plotRight();
      viewport.setHover(over ? viewport.frameUnder(x) : null);
      const box = parts.timeline.getBoundingClientRect();
      tooltip.show(x, y === null ? null : rowAt(layout, y), ev.clientX - box.left,
        ev.clientY - box.top, box.width);
    },
    leave: () => { viewport.setHover(null); tooltip.hide(); },
  }, act);
  parts.lanes.addEventListener("scroll", () => { tooltip.hide(); schedule(); }, { passive: true });
  window.addEventListener("resize", schedule);
  if (window.ResizeObserver) new ResizeObserver(schedule).observe(parts.lanes);

  // A link's fragment reopens its place.
  function applyFragment() {
    const f = decodeFragment(window.location.hash);
    chooseLanes(catalogue, lanes, f);
    if (f.markers) {
      markers = f.markers.filter(m => m.frame >= 1 && m.frame <= run.frames)
        .sort((a, b) => a.frame - b.frame);
    }
    layout = layoutLanes(catalogue, lanes);
    if (f.view) viewport.setView(f.view.a, f.view.b);
    if (f.cursor !== undefined) {
      viewport.cursor = viewport.clampFrame(f.cursor);
      if (!f.view) viewport.setCursor(viewport.cursor);
    }
    drawer.changed("markers");
    drawer.changed("lanes");
    schedule();
  }
  window.addEventListener("hashchange", () => {
    if (window.location.hash.slice(1) !== lastFragment) applyFragment();
  });

  // For scripts driving the page (the browser tests, the benchmark): where things are, in the
  // window's pixels unless said; drawn() in the lanes canvas'.
  const lanesBox = () => parts.lanesCanvas.getBoundingClientRect();
  window.atsViewer = {
    frames: run.frames,
    view: () => ({ ...viewport.view }),
    setView: (a, b) => { viewport.setView(a, b); redraw(); },
    redraw,
    xOf: f => viewport.xOf(f) + lanesBox().left,
    canvasTop: () => lanesBox().top,
    rulerBox: () => parts.rulerCanvas.getBoundingClientRect().toJSON(),
    plot: () => ({ left: viewport.plotLeft() + lanesBox().left, width: viewport.plotWidth() }),
    cursor: () => viewport.cursor,
    hover: () => viewport.hover,
    selected: () => lanes.selected,
    markers: () => markers.map(m => ({ ...m })),
    drawn: timeline.drawn,
    ticks: timeline.ticks,
    // Each row shown, its top in the window's pixels as the lanes are scrolled now.
    lanes: () => layout.rows.map(r => ({ id: r.lane.id, kind: r.lane.kind, label: r.lane.label,
      y: r.y - parts.lanes.scrollTop + lanesBox().top, height: r.height })),
    reveal: id => { reveal(id); redraw(); },
    select: id => { select(id); redraw(); },
  };
  applyFragment();
  redraw();
}

openTracePage(document, window);
