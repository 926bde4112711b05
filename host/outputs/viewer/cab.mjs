// The cab view of one frame, as HTML: time, speed, the handles commanded and set by the driver,
// each panel slot as a lamp (0/1 slots) or a gauge, each sound slot's command, what it last did
// and what the host did with it, and the host calls and expectations of the frame. Every value
// cell carries data-field or data-slot and data-value, the trace's text of that cell, for scripts
// and tests. Against another run, a cell that differs on the frame shows the other run's value
// beside its own. Uses nothing of the browser.
import { SOUND_STOP, SOUND_LOOP, SOUND_ONCE, SOUND_CONTINUE, HOST_ONCE, HOST_STOP }
  from "./data.mjs";
import { indexAt, valueAt, timeAt } from "./series.mjs";
import { floatText, timeText, callText, commandText, commandKind, reverserText, escapeHtml }
  from "./format.mjs";
import { differsAt, theirCell } from "./compare.mjs";

// The other run's value of a trace column on frame f, where it differs, as a line of its own.
function theirs(comparison, column, f) {
  if (!differsAt(comparison, column, f)) return "";
  const v = theirCell(comparison, column, f);
  const shown = v === undefined ? "differs" : v === "" ? "(not written)" : v;
  return `<div class="theirs" data-theirs="${escapeHtml(column)}">` +
    `${escapeHtml(comparison.theirLabel)}: ${escapeHtml(shown)}</div>`;
}

// A dial from lo (left) to hi (right), its needle at value.
function gaugeSvg(value, lo, hi, unwritten) {
  const f = hi > lo ? Math.min(Math.max((value - lo) / (hi - lo), 0), 1) : 0;
  const angle = Math.PI * (1 - f);
  const nx = 40 + 30 * Math.cos(angle), ny = 42 - 30 * Math.sin(angle);
  return `<svg class="gauge${unwritten ? " unwritten" : ""}" viewBox="0 0 80 46" aria-hidden="true">
      <path d="M8 42 A32 32 0 0 1 72 42" fill="none" stroke="#b0bec5" stroke-width="5"/>
      <line x1="40" y1="42" x2="${nx.toFixed(1)}" y2="${ny.toFixed(1)}" stroke="#c62828"
        stroke-width="2.5" stroke-linecap="round"/>
      <circle cx="40" cy="42" r="3" fill="#37474f"/>
      <text x="4" y="45" font-size="7" fill="#777">${lo}</text>
      <text x="76" y="45" font-size="7" fill="#777" text-anchor="end">${hi}</text></svg>`;
}

// What a sound slot last did by frame f: the last command other than continue.
function soundState(series, f) {
  for (let i = indexAt(series, f); i >= 0; --i) {
    const v = series.values[i];
    if (v === SOUND_CONTINUE || v === null) continue;
    // What the host's array held before the first frame is read on the first frame.
    const at = Math.max(series.frames[i], 1);
    if (v === SOUND_STOP) return `stopped at frame ${at}`;
    if (v === SOUND_LOOP) return `looping since frame ${at}`;
    if (v === SOUND_ONCE) return `played once at frame ${at}`;
    return `value ${v} since frame ${at}`;
  }
  return "not started";
}

// What the host did with the slot on frame f (the trace's cell), and what it is doing since.
function hostCell(s, f, comparison) {
  const i = indexAt(s.host, f);
  const now = i >= 0 && s.host.frames[i] === f ? s.host.texts[i] : "";
  let state = "silent";
  for (const [a, b] of s.host.loops) if (a <= f && f < b) state = `looping since frame ${a}`;
  if (state === "silent" && i >= 0) {
    const last = s.host.values[i], at = s.host.frames[i];
    if (last === HOST_ONCE) state = `played once at frame ${at}`;
    if (last === HOST_STOP) state = `stopped at frame ${at}`;
  }
  return `<td data-slot="${s.column} host" data-value="${escapeHtml(now)}">` +
    `${escapeHtml(now || "–")}<div class="slotname">${escapeHtml(state)}</div>` +
    `${theirs(comparison, s.column + " host", f)}</td>`;
}

const cell = (field, text, value, other = "") =>
  `<td class="num${other ? " differs" : ""}" data-field="${field}" ` +
  `data-value="${escapeHtml(value)}">${escapeHtml(text)}${other}</td>`;

function slotLabel(s) {
  return `${escapeHtml(s.name)}${s.named ? `<div class="slotname">${s.column}</div>` : ""}`;
}

// Time, speed and the handles.
function motionHtml(run, f, comparison) {
  const other = column => theirs(comparison, column, f);
  const handleRow = (what, label, fmt) => {
    const v = valueAt(run.handles[what], f), d = valueAt(run.driver[what], f);
    return `<tr><th>${label}</th>${cell(what, v === undefined ? "" : fmt(v), v ?? "",
      other(what))}<td class="num">${d === undefined ? "–" : escapeHtml(fmt(d))}</td></tr>`;
  };
  const notch = v => (run.emergencyNotch !== null && v === run.emergencyNotch ? "EB " : "") + v;
  const speed = floatText(valueAt(run.speed, f));
  const time = timeAt(run.clock, f);
  const constantSpeed = valueAt(run.handles.constantSpeed, f);
  return `<h2>Frame <span data-field="frame" data-value="${f}">${f}</span> of ${run.frames}</h2>
      <table>
        <tr><th>time</th>${cell("time", timeText(time, run.runMs), time ?? "", other("time"))}</tr>
        <tr><th>speed</th>${cell("speed", speed + " km/h", speed, other("speed"))}</tr>
      </table>
      <h3>Handles</h3>
      <table><tr><th></th><th class="num">commanded</th><th class="num">driver</th></tr>
        ${handleRow("brake", "brake", notch)}
        ${handleRow("power", "power", String)}
        ${handleRow("reverser", "reverser", reverserText)}
        <tr><th>constant speed</th>${cell("constantSpeed", String(constantSpeed ?? ""),
          constantSpeed ?? "", other("reserved"))}
          <td></td></tr>
      </table>`;
}

// Each panel slot as a lamp or a gauge, with its value.
function panelHtml(panels, f, comparison) {
  let html = `<h3>Panel</h3><div class="lamps">`;
  for (const s of panels) {
    const v = valueAt(s.series, f);
    const unwritten = v === null;
    const shown = v === undefined ? 0 : v;
    const instrument = s.lamp ?
      `<div class="lamp${shown === 1 ? " on" : ""}${unwritten ? " unwritten" : ""}"></div>` :
      gaugeSvg(unwritten ? s.lo : shown, s.lo, s.hi, unwritten);
    html += `<div class="instrument" title="${escapeHtml(s.column)}">
          <div class="label">${slotLabel(s)}</div>${instrument}
          <div class="value" data-slot="${s.column}" data-value="${unwritten ? "" : shown}">` +
      `${unwritten ? "unwritten" : shown}</div>${theirs(comparison, s.column, f)}</div>`;
  }
  return html + `</div>`;
}

// Each sound slot's command on this frame, what it last did, and what the host did (the host the
// run assumed, when none was chosen).
function soundsHtml(sounds, run, f, comparison) {
  const host = run.host;
  let html = `<h3>Sounds</h3><table class="sounds"><tr><th>slot</th><th>this frame</th>` +
    (host ? `<th>${escapeHtml(host)}${run.hostAssumed ? " (assumed)" : ""}</th>` : "") + `</tr>`;
  for (const s of sounds) {
    const v = valueAt(s.series, f);
    const shown = v === undefined ? 0 : v;
    const kind = commandKind(v === null ? null : shown);
    html += `<tr><td>${slotLabel(s)}</td>` +
      `<td data-slot="${s.column}" data-value="${v === null ? "" : shown}"` +
      ` class="${kind ? "cmd-" + kind : ""}">${commandText(v === null ? null : shown)}` +
      `<div class="slotname">${soundState(s.series, f)}</div>` +
      `${theirs(comparison, s.column, f)}</td>` +
      (s.host ? hostCell(s, f, comparison) : host ? "<td></td>" : "") + `</tr>`;
  }
  return html + `</table>`;
}

// The items of a list in frame order that are on frame f, found by bisection.
function onFrame(list, f) {
  let lo = 0, hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid].frame < f) lo = mid + 1; else hi = mid;
  }
  let end = lo;
  while (end < list.length && list[end].frame === f) ++end;
  return list.slice(lo, end);
}

// The host calls made just before frame f and the expectations checked on it.
function eventsHtml(run, f) {
  let html = "";
  const before = onFrame(run.calls, f - 1);
  if (before.length) {
    html += `<h3>Host calls before this frame</h3><ul>` + before.map(c =>
      `<li>${escapeHtml(callText(c))} <span class="slotname">line ${c.line}</span></li>`)
      .join("") + `</ul>`;
  }
  const checked = onFrame(run.expectations, f);
  if (checked.length) {
    html += `<h3>Expectations on this frame</h3><ul>` + checked.map(e =>
      `<li class="${e.held ? "held" : "failed"}">${escapeHtml(e.held ?
        `line ${e.line}: ${e.text} held` : e.detail)}</li>`).join("") + `</ul>`;
  }
  return html;
}

// The cab view of frame f of a decoded run, against the comparison when there is one.
export function cabHtml(run, f, comparison = null) {
  if (run.frames === 0) {
    return `<h2>No frame was played</h2><p>The scenario makes no Elapse call, so ` +
      `there is no frame to show; its host calls are on the timeline.</p>`;
  }
  const panels = run.slots.filter(s => !s.sound), sounds = run.slots.filter(s => s.sound);
  return motionHtml(run, f, comparison) + (panels.length ? panelHtml(panels, f, comparison) : "") +
    (sounds.length ? soundsHtml(sounds, run, f, comparison) : "") + eventsHtml(run, f);
}
