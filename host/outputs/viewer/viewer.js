// The trace page of one atshost run. Sections: reading the run's data · series lookups ·
// formatting · the lanes · drawing the timeline · the cab view · zoom, pan and cursor.
// The run's data sits in the page as JSON (#run-data); nothing is fetched from anywhere.
"use strict";
(function () {
  // ---- Reading the run's data ----------------------------------------------------------------
  const run = JSON.parse(document.getElementById("run-data").textContent);
  const KEY_NAMES = ["S", "A1", "A2", "B1", "B2", "C1", "C2", "D", "E", "F", "G", "H", "I", "J",
    "K", "L"];
  const SOUND_STOP = -10000, SOUND_LOOP = 0, SOUND_ONCE = 1, SOUND_CONTINUE = 2;
  const FRAMES = run.frames;

  function toNumber(v) {
    if (v === null) return null;
    if (v === "nan") return NaN;
    if (v === "inf") return Infinity;
    if (v === "-inf") return -Infinity;
    return v;
  }

  // Change points: frames[i] is the first frame holding values[i] (null: left unwritten).
  function decode(changes, asFloat) {
    const frames = new Float64Array(changes.f.length);
    let at = 0;
    for (let i = 0; i < changes.f.length; ++i) frames[i] = at += changes.f[i];
    const values = changes.v.map(v => {
      const n = toNumber(v);
      return asFloat && n !== null ? Math.fround(n) : n;
    });
    return { frames, values, blocks: null };
  }

  const speed = decode(run.speed, true);
  speed.levels = run.speed.levels.map(l => ({ size: l.size, lo: l.lo, hi: l.hi }));
  const handles = {
    brake: decode(run.brake), power: decode(run.power), reverser: decode(run.reverser),
    constantSpeed: decode(run.constantSpeed),
  };
  const clock = (() => {
    const c = decode({ f: run.clock.f, v: run.clock.t });
    return { frames: c.frames, time: c.values, step: run.clock.step };
  })();

  // What the chosen host did with a sound slot, and the spans over which it looped the sound.
  const HOST_LOOP = 0, HOST_ONCE = 1, HOST_STOP = 2, HOST_VOLUME = 3;
  function hostActions(h) {
    const frames = decode({ f: h.f, v: h.a }).frames;
    const loops = [];
    let since = null;
    h.a.forEach((a, i) => {
      if (a === HOST_LOOP && since === null) since = frames[i];
      if ((a === HOST_STOP || a === HOST_ONCE) && since !== null) {
        loops.push([since, frames[i]]);
        since = null;
      }
    });
    if (since !== null) loops.push([since, FRAMES + 1]);
    return { frames, values: h.a, texts: h.t, loops, blocks: null };
  }

  const slots = run.slots.map(s => {
    const series = decode(s.changes);
    const column = (s.sound ? "sound[" : "panel[") + s.index + "]";
    let lo = 0, hi = 0, lamp = true;
    for (const v of series.values) {
      if (v === null) continue;
      lo = Math.min(lo, v);
      hi = Math.max(hi, v);
      if (v !== 0 && v !== 1) lamp = false;
    }
    return { sound: s.sound, index: s.index, column, name: s.name || column, named: !!s.name,
      series, lo, hi, lamp, host: s.host ? hostActions(s.host) : null };
  });

  // Host calls between frames: after frame `frame`, in the order made, each at its own x.
  const calls = run.calls.map(([frame, what, line, ...args]) => ({ frame, what, line, args }));
  {
    let i = 0;
    while (i < calls.length) {
      let j = i;
      while (j < calls.length && calls[j].frame === calls[i].frame) ++j;
      for (let k = i; k < j; ++k) calls[k].x = calls[k].frame + (k - i + 1) / (j - i + 1);
      i = j;
    }
  }
  const expectations = run.expectations.map(([frame, line, text, held, detail]) =>
    ({ frame, line, text, held: !!held, detail }));

  // The driver's handles as the host set them, placed where the call was made.
  function driverSeries(what) {
    const frames = [], values = [];
    for (const c of calls) {
      if (c.what !== what) continue;
      frames.push(c.x);
      values.push(c.args[0]);
    }
    return { frames: Float64Array.from(frames), values, blocks: null };
  }
  const driver = { brake: driverSeries("brake"), power: driverSeries("power"),
    reverser: driverSeries("reverser") };
  let emergencyNotch = null;
  for (const c of calls) if (c.what === "vehicle") emergencyNotch = c.args[0] + 1;

  // ---- Series lookups ------------------------------------------------------------------------
  // The index of the last change at or before frame f, or -1.
  function indexAt(series, f) {
    const a = series.frames;
    let lo = 0, hi = a.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (a[mid] <= f) lo = mid + 1; else hi = mid;
    }
    return lo - 1;
  }
  function valueAt(series, f) {
    const i = indexAt(series, f);
    return i < 0 ? undefined : series.values[i];
  }
  function timeAt(f) {
    const i = indexAt(clock, f);
    if (i < 0) return undefined;
    return clock.time[i] + (f - clock.frames[i]) * clock.step[i];
  }

  // Min and max of the finite values held over frames [a, b); blocks of 256 changes keep a
  // series with millions of changes quick to draw.
  const BLOCK = 256;
  function blocksOf(series) {
    if (series.blocks) return series.blocks;
    const n = Math.ceil(series.values.length / BLOCK);
    const lo = new Float64Array(n).fill(Infinity), hi = new Float64Array(n).fill(-Infinity);
    series.values.forEach((v, i) => {
      if (v === null || !isFinite(v)) return;
      const b = (i / BLOCK) | 0;
      if (v < lo[b]) lo[b] = v;
      if (v > hi[b]) hi[b] = v;
    });
    return (series.blocks = { lo, hi });
  }
  function rangeOver(series, a, b) {
    let lo = Infinity, hi = -Infinity;
    const take = v => {
      if (v === null || v === undefined || !isFinite(v)) return;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    };
    let i = Math.max(indexAt(series, a), 0);
    const end = indexAt(series, b - 1e-9) + 1;
    if (end - i > 4 * BLOCK) {
      const blocks = blocksOf(series);
      while (i < end && i % BLOCK) take(series.values[i++]);
      for (; i + BLOCK <= end; i += BLOCK) {
        const k = i / BLOCK;
        if (blocks.lo[k] <= blocks.hi[k]) { take(blocks.lo[k]); take(blocks.hi[k]); }
      }
    }
    for (; i < end; ++i) take(series.values[i]);
    return lo <= hi ? [lo, hi] : null;
  }
  function speedRange(a, b) {
    const perLevel = speed.levels.filter(l => l.size <= b - a);
    if (perLevel.length === 0) return rangeOver(speed, a, b);
    const level = perLevel[perLevel.length - 1];
    let lo = Infinity, hi = -Infinity;
    const first = Math.max(Math.floor((a - 1) / level.size), 0);
    const last = Math.min(Math.floor((b - 2) / level.size), level.lo.length - 1);
    for (let k = first; k <= last; ++k) {
      if (level.lo[k] === null) continue;
      lo = Math.min(lo, level.lo[k]);
      hi = Math.max(hi, level.hi[k]);
    }
    return lo <= hi ? [lo, hi] : null;
  }

  // ---- Formatting ----------------------------------------------------------------------------
  // The shortest text that reads back as the same float, as in the trace's CSV.
  function floatText(v) {
    if (v === undefined || v === null) return "";
    if (Number.isNaN(v)) return "nan";
    if (!isFinite(v)) return v > 0 ? "inf" : "-inf";
    for (let p = 1; p <= 9; ++p) {
      const s = Number(v.toPrecision(p));
      if (Math.fround(s) === v) return String(s);
    }
    return String(v);
  }
  const runMs = FRAMES ? Math.max(0, timeAt(FRAMES) - timeAt(1)) : 0;
  // A clock time: seconds on a short run, m:ss or h:mm:ss on longer ones; `span`, the time the
  // view covers, drops the digits an axis does not need (whole minutes over hours, say).
  function timeText(ms, span) {
    if (ms === undefined) return "";
    const sign = ms < 0 ? "-" : "";
    ms = Math.abs(ms);
    if (runMs < 60000) return sign + (ms / 1000).toFixed(ms % 1000 ? 3 : 0) + " s";
    const h = Math.floor(ms / 3600000), m = Math.floor(ms / 60000) % 60;
    const two = n => (n < 10 ? "0" : "") + n;
    const head = runMs >= 3600000 ? h + ":" + two(m) : String(m);
    if (span !== undefined && span >= 7200000) return sign + head;
    const s = (ms % 60000) / 1000;
    const whole = Number.isInteger(s) || (span !== undefined && span >= 120000);
    const ss = (s < 10 ? "0" : "") + (whole ? String(Math.floor(s)) : s.toFixed(3));
    return sign + head + ":" + ss;
  }
  function keyText(code) {
    return code >= 0 && code < KEY_NAMES.length ? code + " " + KEY_NAMES[code] : String(code);
  }
  function callText(c) {
    if (c.what === "key down" || c.what === "key up") return c.what + " " + keyText(c.args[0]);
    return c.args.length ? c.what + " " + c.args.join(" ") : c.what;
  }
  function callShort(c) {
    if (c.what === "key down") return keyText(c.args[0]) + "↓";
    if (c.what === "key up") return keyText(c.args[0]) + "↑";
    if (c.what === "door open") return "doors open";
    if (c.what === "door close") return "doors closed";
    return callText(c);
  }
  function commandText(v) {
    if (v === null || v === undefined) return "unwritten";
    if (v === SOUND_STOP) return "-10000 stop";
    if (v === SOUND_LOOP) return "0 loop";
    if (v === SOUND_ONCE) return "1 play once";
    if (v === SOUND_CONTINUE) return "2 continue";
    return String(v);
  }
  function commandKind(v) {
    if (v === SOUND_STOP) return "stop";
    if (v === SOUND_LOOP) return "loop";
    if (v === SOUND_ONCE) return "once";
    if (v === SOUND_CONTINUE || v === null || v === undefined) return null;
    return "other";
  }
  function reverserText(v) {
    return v === 1 ? "1 forward" : v === 0 ? "0 neutral" : v === -1 ? "-1 back" : String(v);
  }
  function escapeHtml(s) {
    return String(s).replace(/[&<>"]/g, c => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;",
      '"': "&quot;" })[c]);
  }

  // ---- Page structure ------------------------------------------------------------------------
  const failed = expectations.filter(e => !e.held);
  document.title = run.title + " · atshost run";
  document.body.innerHTML = `
    <header>
      <h1></h1>
      <span class="facts"></span>
      <div class="toolbar">
        <button data-act="out" title="Zoom out (-)">−</button>
        <input type="range" min="0" max="1000" value="0" aria-label="zoom">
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
  document.querySelector("h1").textContent = run.title;
  document.querySelector(".facts").innerHTML =
    `${FRAMES} frames, ${escapeHtml(timeText(runMs))} of run time` +
    (run.marked ? ", unwritten slots marked" : "") +
    (run.host ? `, played as ${escapeHtml(run.host)} calls a plug-in` : "") +
    ` · expectations: ${expectations.length - failed.length} held, ` +
    `<span class="${failed.length ? "failed" : ""}">${failed.length} failed</span>`;
  if (failed.length) {
    const section = document.querySelector(".failures");
    section.hidden = false;
    section.querySelector("h2").textContent =
      failed.length === 1 ? "1 expectation failed" : failed.length + " expectations failed";
    section.querySelector("ul").innerHTML = failed.map((e, i) =>
      `<li><a data-failure="${i}">${escapeHtml(e.detail)}</a></li>`).join("");
    section.addEventListener("click", ev => {
      const a = ev.target.closest("a[data-failure]");
      if (a) focusFrame(failed[Number(a.dataset.failure)].frame);
    });
  }
  const timeline = document.querySelector(".timeline");
  const canvas = timeline.querySelector("canvas");
  const tooltip = timeline.querySelector(".tooltip");
  const cab = document.querySelector(".cab");
  const ctx = canvas.getContext("2d");

  // ---- The lanes -----------------------------------------------------------------------------
  // PAD: each lane's box reaches this far past the plot, so a mark on the first or last frame
  // is drawn whole.
  const LABEL_WIDTH = 198, PAD = 8, RIGHT = 56, AXIS_HEIGHT = 34, GAP = 6;
  const styles = getComputedStyle(document.documentElement);
  const color = name => styles.getPropertyValue("--" + name).trim();
  const lanes = [];
  // Spread arguments would overflow the stack on a long run's millions of values.
  const topSpeed = speed.values.reduce((m, v) => (isFinite(v) && v > m ? v : m), 0);
  const lowSpeed = speed.values.reduce((m, v) => (isFinite(v) && v < m ? v : m), 0);
  const highest = values => values.reduce((m, v) => (v !== null && v > m ? v : m), 1);
  lanes.push({ kind: "speed", label: "speed (km/h)", height: 150 });
  const notchHeight = series => {
    const top = Math.max(highest(series.values), emergencyNotch || 0);
    return { top, height: Math.max(60, (top + 1) * 13 + 12) };
  };
  {
    const b = notchHeight({ values: [highest(handles.brake.values), highest(driver.brake.values)] });
    lanes.push({ kind: "notch", what: "brake", label: "brake notch", sub: "commanded / driver",
      top: b.top, height: b.height });
    const p = notchHeight({ values: [highest(handles.power.values), highest(driver.power.values)] });
    lanes.push({ kind: "notch", what: "power", label: "power notch", sub: "commanded / driver",
      top: p.top, height: p.height });
    lanes.push({ kind: "notch", what: "reverser", label: "reverser", sub: "commanded / driver",
      bottom: -1, top: 1, height: 48 });
  }
  lanes.push({ kind: "calls", label: "host calls", sub: "between frames", height: 52 });
  for (const s of slots) {
    lanes.push({ kind: s.sound ? "sound" : s.lamp ? "lamp" : "value", slot: s, label: s.name,
      sub: s.named ? s.column : "", height: s.sound ? (s.host ? 38 : 30) : s.lamp ? 26 : 44 });
  }
  lanes.push({ kind: "expect", label: "expectations", sub: "checked on the frame", height: 34 });
  let y = 8;
  for (const lane of lanes) {
    lane.y = y;
    y += lane.height + GAP;
  }
  const canvasHeight = y + AXIS_HEIGHT;

  // ---- View, cursor and coordinates ----------------------------------------------------------
  const FULL = { a: 0, b: FRAMES + 1 };
  const MIN_SPAN = 6;  // frames across the plot at the deepest zoom
  let view = { a: FULL.a, b: FULL.b };
  let cursor = FRAMES ? 1 : 0;
  let width = 800;
  const plotWidth = () => width - LABEL_WIDTH - RIGHT;
  const xOf = f => LABEL_WIDTH + (f - view.a) / (view.b - view.a) * plotWidth();
  const frameAt = x => view.a + (x - LABEL_WIDTH) / plotWidth() * (view.b - view.a);
  let drawn = null;  // what the last drawing placed where, for the tooltip (and for tests)

  // ---- Drawing the timeline ------------------------------------------------------------------
  function niceStep(span, parts) {
    if (!(span > 0)) return 1;
    const raw = span / parts, power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (raw <= m * power) return m * power;
    return 10 * power;
  }

  function laneBox(lane) {
    ctx.fillStyle = "#fafbfc";
    ctx.fillRect(LABEL_WIDTH - PAD, lane.y, plotWidth() + 2 * PAD, lane.height);
    ctx.strokeStyle = color("line");
    ctx.strokeRect(LABEL_WIDTH - PAD + 0.5, lane.y + 0.5, plotWidth() + 2 * PAD - 1,
      lane.height - 1);
    ctx.fillStyle = color("ink");
    ctx.font = "12px system-ui, sans-serif";
    ctx.textAlign = "right";
    ctx.textBaseline = "middle";
    const mid = lane.y + lane.height / 2;
    const label = lane.label.length > 28 ? lane.label.slice(0, 27) + "…" : lane.label;
    ctx.fillText(label, LABEL_WIDTH - PAD - 30, lane.sub ? mid - 6 : mid);
    if (lane.sub) {
      ctx.fillStyle = color("muted");
      ctx.font = "10px system-ui, sans-serif";
      ctx.fillText(lane.sub, LABEL_WIDTH - PAD - 30, mid + 7);
    }
  }

  // A step line of a series over the view, one min/max stroke per pixel where frames crowd.
  function stepLine(series, yOf, stroke, dash) {
    const px = plotWidth(), span = view.b - view.a;
    ctx.strokeStyle = stroke;
    ctx.lineWidth = dash ? 1.5 : 2;
    ctx.setLineDash(dash ? [4, 3] : []);
    ctx.beginPath();
    const first = Math.max(indexAt(series, view.a), 0);
    const last = indexAt(series, view.b);
    if (last - first > 2 * px) {
      for (let c = 0; c < px; ++c) {
        const a = view.a + c / px * span, b = view.a + (c + 1) / px * span;
        const r = rangeOver(series, a, b);
        if (!r) continue;
        ctx.moveTo(LABEL_WIDTH + c + 0.5, yOf(r[1]) - 0.5);
        ctx.lineTo(LABEL_WIDTH + c + 0.5, yOf(r[0]) + 0.5);
      }
    } else {
      let open = false;
      for (let i = first; i <= last && i < series.values.length; ++i) {
        const v = series.values[i];
        const x0 = Math.max(xOf(series.frames[i]), LABEL_WIDTH);
        const next = i + 1 < series.values.length ? series.frames[i + 1] : FULL.b;
        const x1 = Math.min(xOf(next), LABEL_WIDTH + px);
        if (v === null || v === undefined || !isFinite(v)) { open = false; continue; }
        if (open) ctx.lineTo(x0, yOf(v)); else ctx.moveTo(x0, yOf(v));
        ctx.lineTo(x1, yOf(v));
        open = true;
      }
    }
    ctx.stroke();
    ctx.setLineDash([]);
  }

  // Hatching over the frames a slot was left unwritten.
  function gaps(series, lane) {
    ctx.fillStyle = "rgba(120, 120, 120, 0.18)";
    const first = Math.max(indexAt(series, view.a), 0);
    const last = indexAt(series, view.b);
    for (let i = first; i <= last && i < series.values.length; ++i) {
      if (series.values[i] !== null) continue;
      const next = i + 1 < series.values.length ? series.frames[i + 1] : FULL.b;
      const x0 = Math.max(xOf(series.frames[i] - 0.5), LABEL_WIDTH);
      const x1 = Math.min(xOf(next - 0.5), LABEL_WIDTH + plotWidth());
      ctx.fillRect(x0, lane.y + 1, Math.max(x1 - x0, 1), lane.height - 2);
    }
  }

  function drawSpeed(lane) {
    const r = [lowSpeed, Math.max(topSpeed, 10)];
    const step = niceStep(r[1] - r[0], 4);
    const lo = Math.floor(r[0] / step) * step, hi = Math.ceil(r[1] / step) * step;
    const top = lane.y + 10, h = lane.height - 16;
    const yOf = v => top + h - (v - lo) / (hi - lo) * h;
    ctx.font = "10px system-ui, sans-serif";
    ctx.textAlign = "right";
    ctx.textBaseline = "middle";
    for (let v = lo; v <= hi + 1e-9; v += step) {
      ctx.strokeStyle = "#eceff1";
      ctx.beginPath();
      ctx.moveTo(LABEL_WIDTH - PAD, yOf(v));
      ctx.lineTo(LABEL_WIDTH + plotWidth() + PAD, yOf(v));
      ctx.stroke();
      ctx.fillStyle = color("muted");
      ctx.fillText(Math.abs(v) >= 1e6 ? v.toExponential(1).replace("e+", "e") : String(v),
        LABEL_WIDTH - PAD - 4, yOf(v));
    }
    const px = plotWidth(), span = view.b - view.a;
    if (span / px > 1) {
      // Crowded: a min/max stroke per pixel, from the stored buckets where they are coarse enough.
      ctx.strokeStyle = color("ink");
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      let prev = null;
      for (let c = 0; c < px; ++c) {
        const a = view.a + c / px * span, b = view.a + (c + 1) / px * span;
        const m = speedRange(a, b);
        if (!m) { prev = null; continue; }
        const x = LABEL_WIDTH + c + 0.5;
        if (prev) { ctx.moveTo(x - 1, yOf(prev)); ctx.lineTo(x, yOf((m[0] + m[1]) / 2)); }
        ctx.moveTo(x, yOf(m[1]) - 0.5);
        ctx.lineTo(x, yOf(m[0]) + 0.5);
        prev = (m[0] + m[1]) / 2;
      }
      ctx.stroke();
    } else {
      stepLine(speed, yOf, color("ink"), false);
      if (px / span >= 12) {
        ctx.fillStyle = color("ink");
        for (let f = Math.max(1, Math.ceil(view.a)); f <= Math.min(FRAMES, view.b); ++f) {
          const v = valueAt(speed, f);
          if (isFinite(v)) ctx.fillRect(xOf(f) - 2, yOf(v) - 2, 4, 4);
        }
      }
    }
    // Non-finite speeds have no height: a red tick at the top names them.
    ctx.fillStyle = color("fail");
    ctx.font = "10px system-ui, sans-serif";
    ctx.textAlign = "left";
    const first = Math.max(indexAt(speed, view.a), 0);
    let lastLabel = -Infinity;
    for (let i = first; i < speed.values.length && speed.frames[i] <= view.b; ++i) {
      const v = speed.values[i];
      if (isFinite(v)) continue;
      const next = i + 1 < speed.values.length ? speed.frames[i + 1] : FULL.b;
      const x0 = Math.max(xOf(speed.frames[i] - 0.5), LABEL_WIDTH);
      const x1 = Math.min(xOf(next - 0.5), LABEL_WIDTH + px);
      ctx.fillRect(x0, lane.y + 1, Math.max(x1 - x0, 2), 7);
      if (x0 - lastLabel > 30) {
        ctx.fillText(floatText(v), x0 + 3, lane.y + 16);
        lastLabel = x0;
      }
    }
  }

  function drawNotch(lane) {
    const lo = lane.bottom || 0, hi = lane.top;
    const top = lane.y + 7, h = lane.height - 14;
    const yOf = v => top + h - (v - lo) / (hi - lo) * h;
    ctx.font = "10px system-ui, sans-serif";
    ctx.textAlign = "right";
    ctx.textBaseline = "middle";
    for (let v = lo; v <= hi; ++v) {
      ctx.strokeStyle = "#eceff1";
      ctx.beginPath();
      ctx.moveTo(LABEL_WIDTH - PAD, yOf(v));
      ctx.lineTo(LABEL_WIDTH + plotWidth() + PAD, yOf(v));
      ctx.stroke();
      ctx.fillStyle = color("muted");
      let text = String(v);
      if (lane.what === "brake" && v === emergencyNotch) text = "EB " + v;
      if (lane.what === "reverser") text = v === 1 ? "F 1" : v === 0 ? "N 0" : "B -1";
      ctx.fillText(text, LABEL_WIDTH - PAD - 4, yOf(v));
    }
    const stroke = lane.what === "power" ? color("power") : lane.what === "brake" ?
      color("brake") : "#5d4037";
    stepLine(driver[lane.what], yOf, "#555", true);
    stepLine(handles[lane.what], yOf, stroke, false);
  }

  function drawCalls(lane) {
    const px = plotWidth();
    const mid = lane.y + lane.height / 2;
    ctx.font = "10px system-ui, sans-serif";
    ctx.textAlign = "left";
    ctx.textBaseline = "middle";
    const labelEnd = { above: -Infinity, below: -Infinity };  // presses below, releases above
    let lastX = -Infinity;
    for (const c of calls) {
      if (c.x < view.a || c.x > view.b) continue;
      const x = xOf(c.x);
      const key = c.what.startsWith("key");
      const door = c.what.startsWith("door");
      ctx.fillStyle = key ? "#6a1b9a" : door ? "#8d6e63" : "#546e7a";
      const down = c.what === "key down" || c.what === "door open";
      if (x - lastX >= 1 || !key) {
        ctx.beginPath();
        if (key) {
          // Down points down, up points up, so a press reads as a pair.
          const dir = down ? 1 : -1;
          ctx.moveTo(x - 4, mid - 5 * dir);
          ctx.lineTo(x + 4, mid - 5 * dir);
          ctx.lineTo(x, mid + 5 * dir);
        } else {
          ctx.rect(x - 3, mid - 3, 6, 6);
        }
        ctx.fill();
        lastX = x;
      }
      drawn.calls.push({ x, text: callText(c), line: c.line, frame: c.frame });
      const label = callShort(c);
      const w = ctx.measureText(label).width;
      const track = down ? "below" : "above";
      if (x + 5 > labelEnd[track] + 4 && x + 5 + w < LABEL_WIDTH + px) {
        ctx.fillStyle = color("ink");
        ctx.fillText(label, x + 5, down ? mid + 13 : mid - 13);
        labelEnd[track] = x + 5 + w;
      }
    }
  }

  function drawLamp(lane) {
    const s = lane.slot.series;
    ctx.fillStyle = color("lamp");
    const first = Math.max(indexAt(s, view.a), 0);
    const last = indexAt(s, view.b);
    for (let i = first; i <= last && i < s.values.length; ++i) {
      if (s.values[i] !== 1) continue;
      const next = i + 1 < s.values.length ? s.frames[i + 1] : FULL.b;
      const x0 = Math.max(xOf(s.frames[i] - 0.5), LABEL_WIDTH);
      const x1 = Math.min(xOf(next - 0.5), LABEL_WIDTH + plotWidth());
      ctx.fillRect(x0, lane.y + 5, Math.max(x1 - x0, 1), lane.height - 10);
    }
    gaps(s, lane);
  }

  function drawValue(lane) {
    const { lo, hi } = lane.slot;
    const top = lane.y + 5, h = lane.height - 10;
    const yOf = v => hi > lo ? top + h - (v - lo) / (hi - lo) * h : top + h / 2;
    ctx.font = "10px system-ui, sans-serif";
    ctx.fillStyle = color("muted");
    ctx.textAlign = "left";
    ctx.textBaseline = "middle";
    ctx.fillText(String(hi), LABEL_WIDTH + plotWidth() + PAD + 4, top + 2);
    ctx.fillText(String(lo), LABEL_WIDTH + plotWidth() + PAD + 4, top + h - 2);
    stepLine(lane.slot.series, yOf, "#6a1b9a", false);
    gaps(lane.slot.series, lane);
  }

  // Each command has its own shape and its own height in the lane, so a stop and a play-once on
  // the same pixel never hide each other.
  const MARK_ROW = { stop: -8, once: 0, loop: 8, other: 0 };
  function mark(kind, x, y) {
    ctx.beginPath();
    if (kind === "stop") {
      ctx.fillStyle = color("stop");
      ctx.rect(x - 3, y - 3, 6, 6);
    } else if (kind === "once") {
      ctx.fillStyle = color("once");
      ctx.arc(x, y, 3.5, 0, 2 * Math.PI);
    } else if (kind === "loop") {
      ctx.fillStyle = color("loop");
      ctx.moveTo(x - 4, y + 3.5);
      ctx.lineTo(x + 4, y + 3.5);
      ctx.lineTo(x, y - 4);
    } else {
      ctx.fillStyle = "#757575";
      ctx.moveTo(x, y - 4.5);
      ctx.lineTo(x + 4.5, y);
      ctx.lineTo(x, y + 4.5);
      ctx.lineTo(x - 4.5, y);
    }
    ctx.fill();
  }

  function drawSound(lane) {
    const s = lane.slot.series;
    const mid = lane.y + lane.height / 2;
    const first = Math.max(indexAt(s, view.a), 0);
    const last = indexAt(s, view.b);
    const seen = new Map();  // pixel column and kind already marked
    for (let i = first; i <= last && i < s.values.length; ++i) {
      const kind = commandKind(s.values[i]);
      // What the host's array held before the first frame is read on the first frame.
      const at = Math.max(s.frames[i], 1);
      const next = i + 1 < s.values.length ? s.frames[i + 1] : FRAMES + 1;
      if (!kind || next <= at) continue;
      const x = xOf(at);
      if (next - at > 1) {
        // A command left in place is sent again on every frame until it changes.
        ctx.strokeStyle = color(kind === "other" ? "muted" : kind);
        ctx.lineWidth = 1;
        ctx.beginPath();
        ctx.moveTo(Math.max(x, LABEL_WIDTH), mid + MARK_ROW[kind]);
        ctx.lineTo(Math.min(xOf(next - 1), LABEL_WIDTH + plotWidth()), mid + MARK_ROW[kind]);
        ctx.stroke();
      }
      const column = Math.round(x) * 4 + ["stop", "once", "loop", "other"].indexOf(kind);
      if (!seen.has(column) && x >= LABEL_WIDTH - 1) {
        seen.set(column, true);
        mark(kind, x, mid + MARK_ROW[kind]);
      }
      drawn.marks.push({ x, slot: lane.slot.column, kind, frame: at });
    }
    gaps(s, lane);
    const host = lane.slot.host;
    if (!host) return;
    // The host's row along the bottom: a band while it loops the sound, a tick per action.
    const row = lane.y + lane.height - 6;
    ctx.fillStyle = "rgba(2, 119, 189, 0.35)";
    for (const [a, b] of host.loops) {
      if (b < view.a || a > view.b) continue;
      const x0 = Math.max(xOf(a), LABEL_WIDTH), x1 = Math.min(xOf(b), LABEL_WIDTH + plotWidth());
      ctx.fillRect(x0, row - 2, Math.max(x1 - x0, 1), 4);
    }
    for (let i = Math.max(indexAt(host, view.a), 0); i < host.values.length &&
      host.frames[i] <= view.b; ++i) {
      const x = xOf(host.frames[i]);
      if (x < LABEL_WIDTH) continue;
      const a = host.values[i];
      ctx.fillStyle = a === HOST_ONCE ? color("once") : a === HOST_STOP ? color("stop") :
        a === HOST_LOOP || a === HOST_VOLUME ? color("loop") : "#757575";
      ctx.fillRect(x - 1, row - 4, 2, 8);
      drawn.hostActions.push({ x, slot: lane.slot.column, text: host.texts[i],
        frame: host.frames[i] });
    }
  }

  function drawExpectations(lane) {
    const mid = lane.y + lane.height / 2;
    ctx.font = "10px system-ui, sans-serif";
    ctx.textAlign = "left";
    ctx.textBaseline = "middle";
    let lastLabelEnd = -Infinity;
    // Held ones first, so that a failed one on the same pixel is drawn over them.
    const order = expectations.filter(e => e.held).concat(failed);
    for (const e of order) {
      if (e.frame < view.a || e.frame > view.b) continue;
      const x = xOf(e.frame);
      ctx.fillStyle = e.held ? color("held") : color("fail");
      ctx.beginPath();
      if (e.held) {
        ctx.arc(x, mid, 4, 0, 2 * Math.PI);
      } else {
        ctx.rect(x - 5, mid - 5, 10, 10);
      }
      ctx.fill();
      drawn.expectations.push({ x, y: mid, held: e.held, line: e.line, text: e.text,
        detail: e.detail, frame: e.frame });
      const label = "line " + e.line;
      const w = ctx.measureText(label).width;
      if (x + 7 > lastLabelEnd + 6 && x + 7 + w < LABEL_WIDTH + plotWidth()) {
        ctx.fillStyle = e.held ? color("muted") : color("fail");
        ctx.fillText(label, x + 7, mid);
        lastLabelEnd = x + 7 + w;
      }
    }
  }

  function drawAxis() {
    const y0 = canvasHeight - AXIS_HEIGHT + 4;
    const px = plotWidth(), span = view.b - view.a;
    ctx.strokeStyle = "#444";
    ctx.beginPath();
    ctx.moveTo(LABEL_WIDTH, y0);
    ctx.lineTo(LABEL_WIDTH + px, y0);
    ctx.stroke();
    const step = Math.max(1, niceStep(span, Math.max(2, Math.floor(px / 110))));
    const spanMs = Math.abs(timeAt(Math.min(FRAMES, Math.max(1, Math.floor(view.b)))) -
      timeAt(Math.max(1, Math.min(FRAMES, Math.ceil(view.a)))));
    ctx.font = "11px system-ui, sans-serif";
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    for (let f = Math.ceil(view.a / step) * step; f <= view.b; f += step) {
      if (f < 1 || f > FRAMES) continue;
      const x = xOf(f);
      ctx.beginPath();
      ctx.moveTo(x, y0);
      ctx.lineTo(x, y0 + 4);
      ctx.stroke();
      ctx.fillStyle = color("ink");
      ctx.fillText(timeText(timeAt(f), spanMs), x, y0 + 6);
      ctx.fillStyle = color("muted");
      ctx.font = "9px system-ui, sans-serif";
      ctx.fillText("frame " + f, x, y0 + 19);
      ctx.font = "11px system-ui, sans-serif";
    }
  }

  function draw() {
    const dpr = window.devicePixelRatio || 1;
    width = Math.max(timeline.clientWidth, 480);
    canvas.width = Math.round(width * dpr);
    canvas.height = Math.round(canvasHeight * dpr);
    canvas.style.height = canvasHeight + "px";
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, width, canvasHeight);
    drawn = { calls: [], marks: [], expectations: [], hostActions: [] };
    for (const lane of lanes) {
      laneBox(lane);
      ctx.save();
      ctx.beginPath();
      ctx.rect(LABEL_WIDTH - PAD - 28, lane.y, plotWidth() + 2 * PAD + 56, lane.height);
      ctx.clip();
      ({ speed: drawSpeed, notch: drawNotch, calls: drawCalls, lamp: drawLamp, value: drawValue,
        sound: drawSound, expect: drawExpectations })[lane.kind](lane);
      ctx.restore();
    }
    drawAxis();
    if (cursor >= view.a && cursor <= view.b) {
      const x = Math.round(xOf(cursor)) + 0.5;
      ctx.strokeStyle = "rgba(21, 101, 192, 0.8)";
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(x, 2);
      ctx.lineTo(x, canvasHeight - AXIS_HEIGHT + 4);
      ctx.stroke();
    }
    const zoom = document.querySelector(".toolbar input");
    zoom.value = String(Math.round(zoomFraction() * 1000));
    document.querySelector(".toolbar .view").textContent = FRAMES === 0 ? "no frames" :
      `frames ${Math.max(1, Math.ceil(view.a))} to ${Math.min(FRAMES, Math.floor(view.b))}`;
  }

  // ---- The cab view --------------------------------------------------------------------------
  function gaugeSvg(value, lo, hi) {
    const f = hi > lo ? Math.min(Math.max((value - lo) / (hi - lo), 0), 1) : 0;
    const angle = Math.PI * (1 - f);
    const nx = 40 + 30 * Math.cos(angle), ny = 42 - 30 * Math.sin(angle);
    return `<svg class="gauge" viewBox="0 0 80 46" aria-hidden="true">
      <path d="M8 42 A32 32 0 0 1 72 42" fill="none" stroke="#b0bec5" stroke-width="5"/>
      <line x1="40" y1="42" x2="${nx.toFixed(1)}" y2="${ny.toFixed(1)}" stroke="#c62828"
        stroke-width="2.5" stroke-linecap="round"/>
      <circle cx="40" cy="42" r="3" fill="#37474f"/>
      <text x="4" y="45" font-size="7" fill="#777">${lo}</text>
      <text x="76" y="45" font-size="7" fill="#777" text-anchor="end">${hi}</text></svg>`;
  }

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
  function hostCell(s, f) {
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
      `${escapeHtml(now || "–")}<div class="slotname">${escapeHtml(state)}</div></td>`;
  }

  function renderCab() {
    const f = cursor;
    const cell = (field, text, value) =>
      `<td class="num" data-field="${field}" data-value="${escapeHtml(value)}">` +
      `${escapeHtml(text)}</td>`;
    const handleRow = (what, label, fmt) => {
      const v = valueAt(handles[what], f), d = valueAt(driver[what], f);
      return `<tr><th>${label}</th>${cell(what, v === undefined ? "" : fmt(v), v ?? "")}` +
        `<td class="num">${d === undefined ? "–" : escapeHtml(fmt(d))}</td></tr>`;
    };
    const notch = v => (emergencyNotch !== null && v === emergencyNotch ? "EB " : "") + v;
    const speedValue = valueAt(speed, f);
    if (FRAMES === 0) {
      cab.innerHTML = `<h2>No frame was played</h2><p>The scenario makes no Elapse call, so ` +
        `there is no frame to show; its host calls are on the timeline.</p>`;
      return;
    }
    let html = `<h2>Frame <span data-field="frame" data-value="${f}">${f}</span> of ${FRAMES}</h2>
      <table>
        <tr><th>time</th>${cell("time", timeText(timeAt(f)), timeAt(f) ?? "")}</tr>
        <tr><th>speed</th>${cell("speed", floatText(speedValue) + " km/h", floatText(speedValue))}</tr>
      </table>
      <h3>Handles</h3>
      <table><tr><th></th><th class="num">commanded</th><th class="num">driver</th></tr>
        ${handleRow("brake", "brake", notch)}
        ${handleRow("power", "power", String)}
        ${handleRow("reverser", "reverser", reverserText)}
        <tr><th>constant speed</th>${cell("constantSpeed",
          String(valueAt(handles.constantSpeed, f) ?? ""), valueAt(handles.constantSpeed, f) ?? "")}
          <td></td></tr>
      </table>`;
    const panels = slots.filter(s => !s.sound), sounds = slots.filter(s => s.sound);
    if (panels.length) {
      html += `<h3>Panel</h3><div class="lamps">`;
      for (const s of panels) {
        const v = valueAt(s.series, f);
        const unwritten = v === null;
        const shown = v === undefined ? 0 : v;
        const instrument = s.lamp ?
          `<div class="lamp${shown === 1 ? " on" : ""}${unwritten ? " unwritten" : ""}"></div>` :
          gaugeSvg(unwritten ? s.lo : shown, s.lo, s.hi).replace('class="gauge"',
            `class="gauge${unwritten ? " unwritten" : ""}"`);
        html += `<div class="instrument" title="${escapeHtml(s.column)}">
          <div class="label">${escapeHtml(s.name)}${s.named ?
            `<div class="slotname">${s.column}</div>` : ""}</div>${instrument}
          <div class="value" data-slot="${s.column}" data-value="${unwritten ? "" : shown}">` +
          `${unwritten ? "unwritten" : shown}</div></div>`;
      }
      html += `</div>`;
    }
    if (sounds.length) {
      html += `<h3>Sounds</h3><table><tr><th>slot</th><th>this frame</th><th>state</th>` +
        (run.host ? `<th>${escapeHtml(run.host)}</th>` : "") + `</tr>`;
      for (const s of sounds) {
        const v = valueAt(s.series, f);
        const shown = v === undefined ? 0 : v;
        const kind = commandKind(v === null ? null : shown);
        html += `<tr><td>${escapeHtml(s.name)}${s.named ?
            `<div class="slotname">${s.column}</div>` : ""}</td>` +
          `<td data-slot="${s.column}" data-value="${v === null ? "" : shown}"` +
          ` class="${kind ? "cmd-" + kind : ""}">${commandText(v === null ? null : shown)}</td>` +
          `<td class="state">${soundState(s.series, f)}</td>` + (s.host ? hostCell(s, f) : "") +
          `</tr>`;
      }
      html += `</table>`;
    }
    const before = calls.filter(c => c.frame === f - 1);
    if (before.length) {
      html += `<h3>Host calls before this frame</h3><ul>` + before.map(c =>
        `<li>${escapeHtml(callText(c))} <span class="slotname">line ${c.line}</span></li>`)
        .join("") + `</ul>`;
    }
    const checked = expectations.filter(e => e.frame === f);
    if (checked.length) {
      html += `<h3>Expectations on this frame</h3><ul>` + checked.map(e =>
        `<li class="${e.held ? "held" : "failed"}">${escapeHtml(e.held ?
          `line ${e.line}: ${e.text} held` : e.detail)}</li>`).join("") + `</ul>`;
    }
    cab.innerHTML = html;
  }

  // ---- Zoom, pan and cursor ------------------------------------------------------------------
  const fullSpan = () => FULL.b - FULL.a;
  const minSpan = () => Math.min(MIN_SPAN, fullSpan());
  function zoomFraction() {
    const lo = Math.log(minSpan()), hi = Math.log(fullSpan());
    return hi > lo ? (hi - Math.log(view.b - view.a)) / (hi - lo) : 0;
  }
  function setView(a, b) {
    let span = Math.min(Math.max(b - a, minSpan()), fullSpan());
    const mid = (a + b) / 2;
    a = mid - span / 2;
    if (a < FULL.a) a = FULL.a;
    if (a + span > FULL.b) a = FULL.b - span;
    view = { a, b: a + span };
    schedule();
  }
  function zoomAt(frame, factor) {
    const span = Math.min(Math.max((view.b - view.a) * factor, minSpan()), fullSpan());
    const t = (frame - view.a) / (view.b - view.a);
    const a = frame - t * span;
    setView(a, a + span);
    // setView centres on the midpoint; keep the frame under the pointer where it was instead.
    const shift = Math.min(Math.max(a, FULL.a), FULL.b - span);
    view = { a: shift, b: shift + span };
  }
  function setCursor(f) {
    cursor = Math.min(Math.max(Math.round(f), FRAMES ? 1 : 0), FRAMES);
    if (cursor < view.a + 0.5 || cursor > view.b - 0.5) {
      const span = view.b - view.a;
      setView(cursor - span / 2, cursor + span / 2);
    }
    schedule();
  }
  function focusFrame(f) {
    setView(f - 20, f + 20);
    setCursor(f);
    timeline.focus();
  }
  let pending = false;
  function schedule() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      draw();
      renderCab();
    });
  }

  function showTooltip(x, y) {
    const near = [];
    if (drawn) {
      for (const c of drawn.calls) if (Math.abs(c.x - x) < 5) near.push(`${c.text} (line ${c.line})`);
      for (const e of drawn.expectations) {
        if (Math.abs(e.x - x) < 6) near.push(e.held ? `line ${e.line}: ${e.text} held` : e.detail);
      }
    }
    const f = Math.round(frameAt(x));
    if (x < LABEL_WIDTH || f < 1 || f > FRAMES) { tooltip.style.display = "none"; return; }
    tooltip.textContent = `frame ${f} · ${timeText(timeAt(f))}` +
      (near.length ? "\n" + near.slice(0, 12).join("\n") : "");
    tooltip.style.display = "block";
    const left = Math.min(x + 14, width - tooltip.offsetWidth - 4);
    tooltip.style.left = left + "px";
    tooltip.style.top = Math.max(y - 10, 0) + "px";
  }

  const pointers = new Map();
  let drag = null, pinch = null;
  canvas.addEventListener("pointerdown", ev => {
    canvas.setPointerCapture(ev.pointerId);
    pointers.set(ev.pointerId, ev.offsetX);
    if (pointers.size === 1) drag = { x: ev.offsetX, view: { ...view }, moved: false };
    if (pointers.size === 2) {
      const [x0, x1] = [...pointers.values()];
      pinch = { d: Math.abs(x1 - x0) || 1, view: { ...view }, mid: frameAt((x0 + x1) / 2) };
      drag = null;
    }
    timeline.focus();
  });
  canvas.addEventListener("pointermove", ev => {
    if (pointers.has(ev.pointerId)) pointers.set(ev.pointerId, ev.offsetX);
    if (pinch && pointers.size === 2) {
      const [x0, x1] = [...pointers.values()];
      const span = (pinch.view.b - pinch.view.a) * pinch.d / (Math.abs(x1 - x0) || 1);
      const t = (pinch.mid - pinch.view.a) / (pinch.view.b - pinch.view.a);
      setView(pinch.mid - t * span, pinch.mid + (1 - t) * span);
      return;
    }
    if (drag && Math.abs(ev.offsetX - drag.x) > 3) {
      drag.moved = true;
      const per = (drag.view.b - drag.view.a) / plotWidth();
      const shift = (drag.x - ev.offsetX) * per;
      const span = drag.view.b - drag.view.a;
      const a = Math.min(Math.max(drag.view.a + shift, FULL.a), FULL.b - span);
      view = { a, b: a + span };
      schedule();
      return;
    }
    if (ev.offsetX >= LABEL_WIDTH && ev.offsetX <= LABEL_WIDTH + plotWidth()) {
      cursor = Math.min(Math.max(Math.round(frameAt(ev.offsetX)), FRAMES ? 1 : 0), FRAMES);
      schedule();
    }
    showTooltip(ev.offsetX, ev.offsetY);
  });
  const release = ev => {
    pointers.delete(ev.pointerId);
    if (pointers.size < 2) pinch = null;
    if (pointers.size === 0) drag = null;
  };
  canvas.addEventListener("pointerup", release);
  canvas.addEventListener("pointercancel", release);
  canvas.addEventListener("pointerleave", () => { tooltip.style.display = "none"; });
  canvas.addEventListener("wheel", ev => {
    ev.preventDefault();
    const dx = ev.shiftKey ? ev.deltaY : ev.deltaX;
    const dy = ev.shiftKey ? 0 : ev.deltaY;
    if (Math.abs(dx) > Math.abs(dy)) {
      const per = (view.b - view.a) / plotWidth();
      const span = view.b - view.a;
      const a = Math.min(Math.max(view.a + dx * per, FULL.a), FULL.b - span);
      view = { a, b: a + span };
      schedule();
    } else {
      // Pinching on a touchpad arrives as a wheel with Ctrl held, in smaller steps.
      const factor = Math.exp(dy * (ev.ctrlKey ? 0.01 : 0.0015));
      zoomAt(frameAt(ev.offsetX), factor);
      schedule();
    }
  }, { passive: false });
  timeline.addEventListener("keydown", ev => {
    const step = ev.shiftKey ? 10 : 1;
    const handled = {
      ArrowRight: () => setCursor(cursor + step),
      ArrowLeft: () => setCursor(cursor - step),
      Home: () => setCursor(1),
      End: () => setCursor(FRAMES),
      "+": () => { zoomAt(cursor, 0.5); schedule(); },
      "=": () => { zoomAt(cursor, 0.5); schedule(); },
      "-": () => { zoomAt(cursor, 2); schedule(); },
      "0": () => setView(FULL.a, FULL.b),
    }[ev.key];
    if (handled) {
      ev.preventDefault();
      handled();
    }
  });
  document.querySelector(".toolbar").addEventListener("click", ev => {
    const act = ev.target.dataset && ev.target.dataset.act;
    if (act === "in") { zoomAt(cursor, 0.5); schedule(); }
    if (act === "out") { zoomAt(cursor, 2); schedule(); }
    if (act === "all") setView(FULL.a, FULL.b);
  });
  document.querySelector(".toolbar input").addEventListener("input", ev => {
    const lo = Math.log(minSpan()), hi = Math.log(fullSpan());
    const span = Math.exp(hi - Number(ev.target.value) / 1000 * (hi - lo));
    const centre = cursor >= view.a && cursor <= view.b ? cursor : (view.a + view.b) / 2;
    zoomAt(centre, span / (view.b - view.a));
    schedule();
  });
  window.addEventListener("resize", schedule);

  // For scripts driving the page (the browser tests): where things are, in canvas pixels.
  window.atsViewer = {
    frames: FRAMES,
    view: () => ({ ...view }),
    setView: (a, b) => { setView(a, b); draw(); renderCab(); },
    xOf: f => xOf(f) + canvas.getBoundingClientRect().left,
    canvasTop: () => canvas.getBoundingClientRect().top,
    plot: () => ({ left: LABEL_WIDTH + canvas.getBoundingClientRect().left, width: plotWidth() }),
    cursor: () => cursor,
    drawn: () => drawn,
    lanes: () => lanes.map(l => ({ kind: l.kind, label: l.label, y: l.y, height: l.height })),
  };
  draw();
  renderCab();
})();
