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

// A count with its noun: "1 frame", "264 frames".
export function counted(n, one, many) {
  return `${n} ${n === 1 ? one : many || one + "s"}`;
}

// A length of time in milliseconds as seconds, exact ("4.216 s", "62 s"), with minutes and hours
// beside it from a minute on ("62.5 s, 1:02.500").
export function durationText(ms) {
  const sign = ms < 0 ? "-" : "";
  const a = Math.abs(ms);
  const seconds = (a / MS_PER_SECOND).toFixed(3).replace(/\.?0+$/, "");
  if (a < MS_PER_MINUTE) return `${sign}${seconds} s`;
  return `${sign}${seconds} s, ${sign}${timeText(a, a)}`;
}

// The label of a ruler tick at ms, a multiple of step: the digits step needs and no more, in the
// run's way of writing times (runMs decides, as timeText). Exact, from integers.
export function tickText(ms, step, runMs) {
  const sign = ms < 0 ? "-" : "";
  const a = Math.abs(ms);
  let decimals = 0;
  for (let unit = MS_PER_SECOND; step % unit !== 0 && decimals < 3; unit /= 10) ++decimals;
  const fraction = decimals ? "." + String(a % MS_PER_SECOND).padStart(3, "0").slice(0, decimals)
    : "";
  const s = Math.floor(a / MS_PER_SECOND);
  if (runMs < SECONDS_ONLY_BELOW) return `${sign}${s}${fraction} s`;
  const two = n => String(n).padStart(2, "0");
  const h = Math.floor(a / MS_PER_HOUR), m = Math.floor(a / MS_PER_MINUTE) % 60;
  const head = runMs >= HOURS_FROM ? `${h}:${two(m)}` : String(Math.floor(a / MS_PER_MINUTE));
  if (runMs >= HOURS_FROM && step % MS_PER_MINUTE === 0) return sign + head;
  return `${sign}${head}:${two(s % 60)}${fraction}`;
}

// What "go to" was given: a frame ("1234", "frame 1234", "f1234") or a time ("12.5 s", "500 ms",
// "1:02", "1:02:03.5", "2 min", "1 h"); null for neither.
export function parseGoTo(text) {
  const t = text.trim().toLowerCase();
  let m = t.match(/^(?:f|frame)?\s*(\d+)$/);
  if (m) return { frame: Number(m[1]) };
  m = t.match(/^(-?\d+(?:\.\d+)?)\s*(ms|s|sec|min|m|h)$/);
  if (m) {
    const unit = { ms: 1, s: MS_PER_SECOND, sec: MS_PER_SECOND, min: MS_PER_MINUTE,
      m: MS_PER_MINUTE, h: MS_PER_HOUR }[m[2]];
    return { ms: Math.round(Number(m[1]) * unit) };
  }
  m = t.match(/^(-?)(?:(\d+):)?(\d+):(\d+(?:\.\d+)?)$/);
  if (m) {
    const ms = ((Number(m[2] || 0) * 60 + Number(m[3])) * 60 + Number(m[4])) * MS_PER_SECOND;
    return { ms: Math.round(m[1] ? -ms : ms) };
  }
  return null;
}
