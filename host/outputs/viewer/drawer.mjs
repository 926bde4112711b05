// The drawer along the bottom, a tab at a time: the events (searchable, linked both ways with the
// timeline: a click goes to its frame, the cursor shows where it is in the list), the markers and
// the time between them, the lanes (show, hide, reorder, open a group), the differences from the
// other run, and the legend. Closed, only its tabs show.
import { timeAt } from "./series.mjs";
import { timeText, escapeHtml, counted } from "./format.mjs";
import { EVENT_KINDS, searchEvents, hitAtOrBefore, spanText } from "./events.mjs";
import { markerDifference, LONGEST_NAME } from "./markers.mjs";
import { moveLane } from "./lanes.mjs";
import { fillLegend } from "./legend.mjs";
import { makeVirtualList } from "./vlist.mjs";

const ROW_HEIGHT = 22;
// A search waits this long after the last key, so that typing into a day's events stays quick.
const SEARCH_DELAY_MS = 120;

// deps: run, comparison, events() (made on first use), viewport, markers() and setMarkers(list),
// pick(frame, laneId), lanes: {catalogue, state, changed()}, color(name).
export function makeDrawer(drawer, deps) {
  const { run, comparison, viewport } = deps;
  const tabs = drawer.querySelector(".tabs"), panel = drawer.querySelector(".panel");
  const names = ["events", "markers", "lanes", ...(comparison ? ["differences"] : []), "legend"];
  tabs.innerHTML = names.map(n => `<button role="tab" data-tab="${n}">${n}</button>`).join("") +
    `<span class="drawer-hint">the drawer: a tab opens it, again closes it</span>`;
  let open = null, list = null, hits = null, searchTimer = 0;
  const time = f => timeText(timeAt(run.clock, f), run.runMs);

  function eventsPanel() {
    panel.innerHTML = `<div class="panel-bar"><input type="search" class="search"
      placeholder="search: sound[9]=1, key down 10, failed" aria-label="search the events">
      <span class="count"></span></div><div class="list"></div>`;
    const events = deps.events();
    const count = panel.querySelector(".count"), search = panel.querySelector(".search");
    list = makeVirtualList(panel.querySelector(".list"), ROW_HEIGHT, i => {
      const e = hits[i];
      return `<span class="f">${events.frames[e]}</span><span class="t">${time(events.frames[e])}` +
        `</span><span class="e kind-${EVENT_KINDS[events.kinds[e]]}">` +
        `${escapeHtml(events.texts[e])}</span>`;
    }, i => deps.pick(events.frames[hits[i]], events.lanes[hits[i]]));
    const apply = () => {
      hits = searchEvents(events, search.value);
      count.textContent = `${counted(hits.length, "event")} of ${events.count}`;
      list.setCount(hits.length);
      list.setCurrent(hitAtOrBefore(events, hits, viewport.cursor));
    };
    search.addEventListener("input", () => {
      clearTimeout(searchTimer);
      searchTimer = setTimeout(apply, SEARCH_DELAY_MS);
    });
    search.addEventListener("keydown", ev => {
      if (ev.key !== "Enter") return;
      clearTimeout(searchTimer);
      apply();
      // Enter goes to the first hit after the cursor, or from the start again.
      const after = hits.findIndex(e => events.frames[e] > viewport.cursor);
      const next = after >= 0 ? after : hits.length ? 0 : -1;
      if (next >= 0) deps.pick(events.frames[hits[next]], events.lanes[hits[next]]);
    });
    apply();
  }

  function differencesPanel() {
    const c = comparison;
    const columns = new Set(c.spans.map(s => s.column)).size;
    panel.innerHTML = `<div class="panel-bar"><span class="count">${c.frameCount ?
      `${counted(c.cells, "cell")} in ${counted(columns, "column")} differ, on ` +
      `${counted(c.frameCount, "frame")}` : "no difference"}: ${escapeHtml(c.ourLabel)} ` +
      `${escapeHtml(c.ourFile)} (${counted(c.ourFrames, "frame")}) against ` +
      `${escapeHtml(c.theirLabel)} ${escapeHtml(c.theirFile)} ` +
      `(${counted(c.theirFrames, "frame")})${c.spansLeftOut ?
        `; ${counted(c.spansLeftOut, "span")} more not listed or marked` : ""}</span></div>` +
      `<div class="list"></div>`;
    list = makeVirtualList(panel.querySelector(".list"), ROW_HEIGHT, i =>
      `<span class="e kind-differs">${escapeHtml(spanText(c, c.spans[i]))}</span>`, i =>
      deps.pick(c.spans[i].first, c.spans[i].column.replace(/ host$/, "")));
    list.setCount(c.spans.length);
  }

  function markersPanel() {
    const markers = deps.markers();
    const option = (m, i) => `<option value="${i}">${escapeHtml(m.name)} (${m.frame})</option>`;
    const steps = markers.slice(1).map((m, i) => `<li>${escapeHtml(
      markerDifference(run, markers[i], m))}</li>`).join("");
    panel.innerHTML = `<div class="panel-bar"><button data-do="add">marker on the cursor (m)` +
      `</button><span class="count">${counted(markers.length, "marker")}; a click on a name ` +
      `renames it</span></div><div class="markers">` + (markers.length ? `<ul class="marker-list">` +
      markers.map((m, i) => `<li data-i="${i}"><input class="marker-name" maxlength="${LONGEST_NAME}"
        value="${escapeHtml(m.name)}" aria-label="marker name"> <a href="#" data-do="go">frame
        ${m.frame} · ${escapeHtml(time(m.frame))}</a> <button data-do="remove"
        aria-label="remove">×</button></li>`).join("") + `</ul>` : "") +
      (markers.length >= 2 ? `<div class="between">from <select class="from">` +
        markers.map(option).join("") + `</select> to <select class="to">` +
        markers.map(option).join("") + `</select>: <output class="marker-difference"></output>` +
        `</div><ul class="marker-steps">${steps}</ul>` : "") + `</div>`;
    const from = panel.querySelector(".from"), to = panel.querySelector(".to");
    const between = () => {
      panel.querySelector(".marker-difference").textContent =
        markerDifference(run, markers[from.value], markers[to.value]);
    };
    if (from) {
      to.value = String(markers.length - 1);
      from.addEventListener("change", between);
      to.addEventListener("change", between);
      between();
    }
    panel.querySelectorAll(".marker-name").forEach(input => input.addEventListener("change", () => {
      const i = Number(input.closest("li").dataset.i);
      deps.setMarkers(markers.map((m, k) => (k === i ? { ...m, name: input.value || m.name } : m)));
    }));
  }

  function lanesPanel() {
    const { catalogue, state } = deps.lanes;
    const row = (lane, depth) => `<li data-lane="${escapeHtml(lane.id)}" class="depth-${depth}">
      <label><input type="checkbox" ${state.hidden.has(lane.id) ? "" : "checked"}>
      ${escapeHtml(lane.label)}</label>${lane.sub ? ` <span class="sub">${escapeHtml(lane.sub)}` +
      `</span>` : ""}${depth ? "" : ` <button data-do="up" aria-label="up">↑</button><button
      data-do="down" aria-label="down">↓</button>`}${lane.kind === "group" ? ` <button
      data-do="open">${state.expanded.has(lane.id) ? "close" : "open"}</button>` : ""}</li>`;
    panel.innerHTML = `<div class="panel-bar"><button data-do="show-all">show all</button>` +
      `<span class="count">tick to show; ↑ ↓ (Alt+↑ ↓) reorder; a group opens to its members` +
      `</span></div><ul class="lane-list">` + state.order.map(id => {
      const lane = catalogue.byId.get(id);
      return row(lane, 0) + (lane.kind === "group" && state.expanded.has(id) ?
        lane.members.map(m => row(m, 1)).join("") : "");
    }).join("") + `</ul>`;
    panel.querySelectorAll("input[type=checkbox]").forEach(box => box.addEventListener("change",
      () => {
        const id = box.closest("li").dataset.lane;
        if (box.checked) state.hidden.delete(id); else state.hidden.add(id);
        deps.lanes.changed();
      }));
  }

  const PANELS = { events: eventsPanel, markers: markersPanel, lanes: lanesPanel,
    differences: differencesPanel, legend: () => fillLegend(panel, deps.color) };

  function show(tab) {
    open = tab;
    list = null;
    for (const b of tabs.querySelectorAll("button")) {
      b.setAttribute("aria-selected", String(b.dataset.tab === tab));
    }
    drawer.classList.toggle("open", tab !== null);
    panel.hidden = tab === null;
    if (tab) PANELS[tab]();
    deps.resized();
  }

  tabs.addEventListener("click", ev => {
    const b = ev.target.closest("button[data-tab]");
    if (b) show(open === b.dataset.tab ? null : b.dataset.tab);
  });
  panel.addEventListener("click", ev => {
    const b = ev.target.closest("[data-do]");
    if (!b) return;
    ev.preventDefault();
    const what = b.dataset.do, li = b.closest("li");
    if (what === "add") deps.addMarker();
    if (what === "go") deps.pick(deps.markers()[Number(li.dataset.i)].frame, null);
    if (what === "remove") {
      deps.setMarkers(deps.markers().filter((m, i) => i !== Number(li.dataset.i)));
    }
    if (what === "show-all") { deps.lanes.state.hidden.clear(); deps.lanes.changed(); }
    if (what === "up" || what === "down") {
      moveLane(deps.lanes.catalogue, deps.lanes.state, li.dataset.lane, what === "up" ? -1 : 1);
      deps.lanes.changed();
    }
    if (what === "open") {
      const { expanded } = deps.lanes.state, id = li.dataset.lane;
      if (expanded.has(id)) expanded.delete(id); else expanded.add(id);
      deps.lanes.changed();
    }
  });

  return {
    tab: () => open,
    show,
    // The cursor moved: the events list shows where it is.
    cursorMoved() {
      if (open === "events" && list && hits) {
        list.setCurrent(hitAtOrBefore(deps.events(), hits, viewport.cursor));
      }
    },
    // The markers or the lanes changed: their panel, if open, shows them again.
    changed(what) { if (open === what) PANELS[what](); },
    focusSearch() {
      if (open !== "events") show("events");
      panel.querySelector(".search").focus();
    },
  };
}
