// Formatting: numbers, times, calls and commands as the page writes them (and, for values, as the
// CSV trace writes them). Uses nothing of the browser.
import { SOUND_STOP, SOUND_LOOP, SOUND_ONCE, SOUND_CONTINUE } from "./data.mjs";

// The simulator's names of the ATS keys, by key code.
export const KEY_NAMES = ["S", "A1", "A2", "B1", "B2", "C1", "C2", "D", "E", "F", "G", "H", "I",
  "J", "K", "L"];

const MS_PER_SECOND = 1000;
const MS_PER_MINUTE = 60000;
const MS_PER_HOUR = 3600000;
// Runs shorter than this read in seconds; from an hour on, times carry hours.
const SECONDS_ONLY_BELOW = MS_PER_MINUTE;
const HOURS_FROM = MS_PER_HOUR;
// A view this wide drops the seconds (hours and minutes), or the seconds' fraction.
const MINUTES_ONLY_FROM = 2 * MS_PER_HOUR;
const WHOLE_SECONDS_FROM = 2 * MS_PER_MINUTE;
// A float has at most 9 significant digits that matter.
const FLOAT_DIGITS = 9;

// The shortest text that reads back as the same float, as in the trace's CSV.
export function floatText(v) {
  if (v === undefined || v === null) return "";
  if (Number.isNaN(v)) return "nan";
  if (!isFinite(v)) return v > 0 ? "inf" : "-inf";
  for (let p = 1; p <= FLOAT_DIGITS; ++p) {
    const s = Number(v.toPrecision(p));
    if (Math.fround(s) === v) return String(s);
  }
  return String(v);
}

// A clock time: seconds on a run shorter than a minute, m:ss or h:mm:ss on longer ones (runMs,
// the run's length, decides); `span`, the time a view covers, drops the digits an axis does not
// need (whole minutes over hours, say).
export function timeText(ms, runMs, span) {
  if (ms === undefined) return "";
  const sign = ms < 0 ? "-" : "";
  ms = Math.abs(ms);
  if (runMs < SECONDS_ONLY_BELOW) {
    return sign + (ms / MS_PER_SECOND).toFixed(ms % MS_PER_SECOND ? 3 : 0) + " s";
  }
  const h = Math.floor(ms / MS_PER_HOUR), m = Math.floor(ms / MS_PER_MINUTE) % 60;
  const two = n => (n < 10 ? "0" : "") + n;
  const head = runMs >= HOURS_FROM ? h + ":" + two(m) : String(m);
  if (span !== undefined && span >= MINUTES_ONLY_FROM) return sign + head;
  const s = (ms % MS_PER_MINUTE) / MS_PER_SECOND;
  const whole = Number.isInteger(s) || (span !== undefined && span >= WHOLE_SECONDS_FROM);
  const ss = (s < 10 ? "0" : "") + (whole ? String(Math.floor(s)) : s.toFixed(3));
  return sign + head + ":" + ss;
}

function keyText(code) {
  return code >= 0 && code < KEY_NAMES.length ? code + " " + KEY_NAMES[code] : String(code);
}

// A host call in full, as the cab view and the tooltip list it: "key down 9 F", "power 5".
export function callText(c) {
  if (c.what === "key down" || c.what === "key up") return c.what + " " + keyText(c.args[0]);
  return c.args.length ? c.what + " " + c.args.join(" ") : c.what;
}

// A host call as its label on the timeline: "9 F↓", "doors open".
export function callShort(c) {
  if (c.what === "key down") return keyText(c.args[0]) + "↓";
  if (c.what === "key up") return keyText(c.args[0]) + "↑";
  if (c.what === "door open") return "doors open";
  if (c.what === "door close") return "doors closed";
  return callText(c);
}

// A sound command with what it means; null and undefined: the slot was left unwritten.
export function commandText(v) {
  if (v === null || v === undefined) return "unwritten";
  if (v === SOUND_STOP) return "-10000 stop";
  if (v === SOUND_LOOP) return "0 loop";
  if (v === SOUND_ONCE) return "1 play once";
  if (v === SOUND_CONTINUE) return "2 continue";
  return String(v);
}

// The mark a sound command gets (stop, loop, once, other), or null for none (continue, unwritten).
export function commandKind(v) {
  if (v === SOUND_STOP) return "stop";
  if (v === SOUND_LOOP) return "loop";
  if (v === SOUND_ONCE) return "once";
  if (v === SOUND_CONTINUE || v === null || v === undefined) return null;
  return "other";
}

export function reverserText(v) {
  return v === 1 ? "1 forward" : v === 0 ? "0 neutral" : v === -1 ? "-1 back" : String(v);
}

export function escapeHtml(s) {
  return String(s).replace(/[&<>"]/g, c => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;",
    '"': "&quot;" })[c]);
}
