// Reading the run's data: the page's JSON (#run-data) decoded into series of change points (the
// clock, the speed, the handles, each slot the plug-in changed and what the host did with each
// sound), the host's calls and the expectations. Uses nothing of the browser, so that Node runs it
// as it is (tests/viewer/ checks every value against the CSV trace of the same run).
import { timeAt } from "./series.mjs";

// The plug-in's sound commands.
export const SOUND_STOP = -10000;
export const SOUND_LOOP = 0;
export const SOUND_ONCE = 1;
export const SOUND_CONTINUE = 2;
// What a host did with a sound command, numbered as the host's sound model names its actions.
export const HOST_LOOP = 0;
export const HOST_ONCE = 1;
export const HOST_STOP = 2;
export const HOST_VOLUME = 3;

// JSON has no non-finite numbers: the page writes them as strings.
function toNumber(v) {
  if (v === null) return null;
  if (v === "nan") return NaN;
  if (v === "inf") return Infinity;
  if (v === "-inf") return -Infinity;
  return v;
}

// A series from the page's {f: frames as differences from the one before, v: values}. A speed is
// a 32-bit float written as its shortest text, which JSON reads as a double: rounded back to the
// float, it compares equal to the value the run had.
// Each series also says whether it was ever left unwritten or non-finite, so that drawing looks
// for those only where there are some (a busy series has hundreds of thousands of changes).
function decodeChanges(changes, asFloat) {
  const frames = new Float64Array(changes.f.length);
  let at = 0;
  for (let i = 0; i < changes.f.length; ++i) frames[i] = at += changes.f[i];
  let unwritten = false, nonFinite = false;
  const values = changes.v.map(v => {
    const n = toNumber(v);
    if (n === null) unwritten = true; else if (!isFinite(n)) nonFinite = true;
    return asFloat && n !== null ? Math.fround(n) : n;
  });
  return { frames, values, unwritten, nonFinite, blocks: null };
}

// What the chosen host did with a sound slot: its actions as a series, with the spans over which
// it looped the sound (a loop still playing at the end runs past the last frame).
function decodeHostActions(h, frameCount) {
  const frames = decodeChanges({ f: h.f, v: h.a }).frames;
  const loops = [];
  let since = null;
  h.a.forEach((a, i) => {
    if (a === HOST_LOOP && since === null) since = frames[i];
    if ((a === HOST_STOP || a === HOST_ONCE) && since !== null) {
      loops.push([since, frames[i]]);
      since = null;
    }
  });
  if (since !== null) loops.push([since, frameCount + 1]);
  return { frames, values: h.a, texts: h.t, loops, blocks: null };
}

// A slot with its trace column name, its range and whether it only ever held 0 and 1 (a lamp).
// A slot of a run compared with this one may carry only what the host did with it.
function decodeSlot(s, frameCount) {
  const series = s.changes ? decodeChanges(s.changes) : null;
  const column = (s.sound ? "sound[" : "panel[") + s.index + "]";
  let lo = 0, hi = 0, lamp = true;
  for (const v of series ? series.values : []) {
    if (v === null) continue;
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
    if (v !== 0 && v !== 1) lamp = false;
  }
  return { sound: s.sound, index: s.index, column, name: s.name || column, named: !!s.name,
    series, lo, hi, lamp, host: s.host ? decodeHostActions(s.host, frameCount) : null };
}

// Host calls between frames: after frame `frame`, in the order made, each given its own x
// between that frame and the next.
function decodeCalls(list) {
  const calls = list.map(([frame, what, line, ...args]) => ({ frame, what, line, args }));
  let i = 0;
  while (i < calls.length) {
    let j = i;
    while (j < calls.length && calls[j].frame === calls[i].frame) ++j;
    for (let k = i; k < j; ++k) calls[k].x = calls[k].frame + (k - i + 1) / (j - i + 1);
    i = j;
  }
  return calls;
}

// A driver's handle as the host set it, each value placed where its call was made.
function driverSeries(calls, what) {
  const frames = [], values = [];
  for (const c of calls) {
    if (c.what !== what) continue;
    frames.push(c.x);
    values.push(c.args[0]);
  }
  return { frames: Float64Array.from(frames), values, blocks: null };
}

// The clock, the speed, the handles and the slots of a run's data, each where the data has it (a
// run compared with this one has only those that differ).
export function decodeSeries(data, frames) {
  const out = { slots: (data.slots || []).map(s => decodeSlot(s, frames)), handles: {} };
  if (data.clock) {
    const times = decodeChanges({ f: data.clock.f, v: data.clock.t });
    out.clock = { frames: times.frames, time: times.values, step: data.clock.step };
  }
  if (data.speed) {
    out.speed = decodeChanges(data.speed, true);
    out.speed.levels = data.speed.levels.map(l => ({ size: l.size, lo: l.lo, hi: l.hi }));
  }
  for (const what of ["brake", "power", "reverser", "constantSpeed"]) {
    if (data[what]) out.handles[what] = decodeChanges(data[what]);
  }
  return out;
}

// The whole run, as every part of the page reads it.
export function decodeRun(run) {
  const frames = run.frames;
  const { clock, speed, handles, slots } = decodeSeries(run, frames);
  const calls = decodeCalls(run.calls);
  const driver = { brake: driverSeries(calls, "brake"), power: driverSeries(calls, "power"),
    reverser: driverSeries(calls, "reverser") };
  // The notch past the highest service notch is the emergency brake.
  let emergencyNotch = null;
  for (const c of calls) if (c.what === "vehicle") emergencyNotch = c.args[0] + 1;
  const expectations = run.expectations.map(([frame, line, text, held, detail]) =>
    ({ frame, line, text, held: !!held, detail }));
  return {
    title: run.title, frames, marked: run.marked, host: run.host, hostAssumed: !!run.hostAssumed,
    runMs: frames ? Math.max(0, timeAt(clock, frames) - timeAt(clock, 1)) : 0,
    clock, speed, handles, driver, emergencyNotch, slots,
    calls, expectations, failed: expectations.filter(e => !e.held),
  };
}
