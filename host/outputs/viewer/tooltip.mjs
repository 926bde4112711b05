// The tooltip over the lanes: the frame and time under the pointer, and what the lane under it
// holds there: the speed, the handles, a slot's value or command and what the host is doing with
// it, a group's commands, the host calls of the mark under the pointer (all of a crowded mark's),
// the expectations near it, the differences from the other run.
import { indexAt, valueAt, timeAt } from "./series.mjs";
import { SOUND_CONTINUE } from "./data.mjs";
import { floatText, timeText, callText, commandText, escapeHtml } from "./format.mjs";
import { differsAt, theirCell, inSpans } from "./compare.mjs";

// How near the pointer a mark must be drawn to be listed, and how many lines are listed.
const REACH = 6;
const MOST_LISTED = 14;
// Where the tooltip sits from the pointer, and how far it keeps from the element's edges.
const OFFSET_X = 14;
const OFFSET_Y = 12;
const EDGE = 4;

function slotLines(run, comparison, slot, f) {
  const lines = [];
  if (slot.series) {
    const v = valueAt(slot.series, f);
    lines.push(`${slot.column}: ${slot.sound ? commandText(v) : v === null ? "unwritten" : v ?? 0}`);
  }
  if (slot.host) {
    let state = "silent";
    for (const [a, b] of slot.host.loops) if (a <= f && f < b) state = `looping since frame ${a}`;
    const i = indexAt(slot.host, f);
    lines.push(`${run.host}${run.hostAssumed ? " (assumed)" : ""}: ` +
      (i >= 0 && slot.host.frames[i] === f ? slot.host.texts[i] + " now" : state));
  }
  if (comparison && differsAt(comparison, slot.column, f)) {
    lines.push(`${comparison.theirLabel}: ${theirCell(comparison, slot.column, f) ?? "differs"}`);
  }
  return lines;
}

// The lines for the lane of row on frame f, the pointer at x.
function laneLines(run, comparison, row, f, x, drawn) {
  const lane = row.lane;
  const near = list => list.filter(d => Math.abs(d.x - x) < REACH);
  const theirs = column => (comparison && differsAt(comparison, column, f) ?
    [`${comparison.theirLabel}: ${theirCell(comparison, column, f) ?? "differs"}`] : []);
  switch (lane.kind) {
    case "speed":
      return [`speed: ${floatText(valueAt(run.speed, f))} km/h`, ...theirs("speed")];
    case "notch": {
      const v = valueAt(run.handles[lane.what], f), d = valueAt(run.driver[lane.what], f);
      return [`${lane.what}: commanded ${v}, driver ${d ?? "–"}`, ...theirs(lane.what)];
    }
    case "lamp": case "value": case "sound":
      return [lane.slot.named ? lane.slot.name : "", ...slotLines(run, comparison, lane.slot, f)]
        .filter(Boolean);
    case "group":
      return lane.members.flatMap(m => {
        const v = m.slot.series && valueAt(m.slot.series, f);
        return v !== undefined && v !== SOUND_CONTINUE ? [`${m.slot.name}: ${commandText(v)}`] : [];
      });
    case "calls":
      return near(drawn.calls).flatMap(d => run.calls.slice(d.first, d.first + d.count)
        .map(c => `${callText(c)} (line ${c.line}, after frame ${c.frame})`));
    case "expect":
      return near(drawn.expectations).map(e => (e.held ? `line ${e.line}: ${e.text} held` :
        e.detail));
    case "differences":
      if (!inSpans(comparison.frames, f)) return ["no difference here"];
      return comparison.columns.filter(c => differsAt(comparison, c, f)).map(c =>
        `${c}: ${comparison.theirLabel} ${theirCell(comparison, c, f) ?? "differs"}`);
    default:
      return [];
  }
}

export function makeTooltip(element, viewport, run, comparison, drawn) {
  function hide() { element.style.display = "none"; }

  // Shows the tooltip for the pointer at (x, y) in the lanes' canvas, over row (or none), its box
  // placed at (left, top) in the timeline element, which is width wide.
  function show(x, row, left, top, width) {
    const place = () => {
      element.style.display = "block";
      element.style.left = Math.max(EDGE, Math.min(left + OFFSET_X,
        width - element.offsetWidth - EDGE)) + "px";
      element.style.top = Math.max(top + OFFSET_Y, 0) + "px";
    };
    // Over a label: the lane's name whole, which the label may shorten.
    if (row && x < viewport.plotLeft()) {
      element.innerHTML = `<b>${escapeHtml(row.lane.label)}</b>` +
        (row.lane.sub ? `<div>${escapeHtml(row.lane.sub)}</div>` : "");
      place();
      return;
    }
    if (!row || x > viewport.plotRight() || !run.frames) {
      hide();
      return;
    }
    const f = viewport.frameUnder(x);
    const lines = laneLines(run, comparison, row, f, x, drawn() || { calls: [],
      expectations: [] });
    const more = lines.length > MOST_LISTED ? [`… and ${lines.length - MOST_LISTED} more`] : [];
    element.innerHTML = `<b>frame ${f}</b> · ${escapeHtml(timeText(timeAt(run.clock, f),
      run.runMs))} · ${escapeHtml(row.lane.label)}` + lines.slice(0, MOST_LISTED).concat(more)
      .map(l => `<div>${escapeHtml(l)}</div>`).join("");
    place();
  }

  return { show, hide };
}
