// The sound lanes: a mark per command the plug-in sent (stop, play once, loop, any other value),
// each at its own height, a thin line while the command is left in place, and with a host a row
// along the bottom for what the host did (a band while it loops the sound, a tick per action).
import { HOST_LOOP, HOST_ONCE, HOST_STOP, HOST_VOLUME } from "./data.mjs";
import { indexAt } from "./series.mjs";
import { commandKind } from "./format.mjs";
import { LABEL_WIDTH } from "./viewport.mjs";
import { unwrittenHatching } from "./paint.mjs";

// Each command has its own shape and its own height in the lane, so a stop and a play-once on
// the same pixel never hide each other.
const MARK_ROW = { stop: -8, once: 0, loop: 8, other: 0 };
const MARK_KINDS = ["stop", "once", "loop", "other"];
const OTHER_FILL = "#757575";
const HOST_BAND_FILL = "rgba(2, 119, 189, 0.35)";
// The host's row: this far above the lane's bottom, its band and its ticks this high.
const HOST_ROW_RISE = 6;
const HOST_BAND = 4;
const HOST_TICK_WIDTH = 2;
const HOST_TICK = 8;

function mark(p, kind, x, y) {
  const { ctx } = p;
  ctx.beginPath();
  if (kind === "stop") {
    ctx.fillStyle = p.color("stop");
    ctx.rect(x - 3, y - 3, 6, 6);
  } else if (kind === "once") {
    ctx.fillStyle = p.color("once");
    ctx.arc(x, y, 3.5, 0, 2 * Math.PI);
  } else if (kind === "loop") {
    ctx.fillStyle = p.color("loop");
    ctx.moveTo(x - 4, y + 3.5);
    ctx.lineTo(x + 4, y + 3.5);
    ctx.lineTo(x, y - 4);
  } else {
    ctx.fillStyle = OTHER_FILL;
    ctx.moveTo(x, y - 4.5);
    ctx.lineTo(x + 4.5, y);
    ctx.lineTo(x, y + 4.5);
    ctx.lineTo(x - 4.5, y);
  }
  ctx.fill();
}

// The plug-in's commands: a mark where each is sent, once per pixel column and kind.
function commandMarks(p, lane) {
  const { ctx, vp, run } = p;
  const s = lane.slot.series;
  const mid = lane.y + lane.height / 2;
  const first = Math.max(indexAt(s, vp.view.a), 0);
  const last = indexAt(s, vp.view.b);
  const seen = new Map();  // pixel column and kind already marked
  for (let i = first; i <= last && i < s.values.length; ++i) {
    const kind = commandKind(s.values[i]);
    // What the host's array held before the first frame is read on the first frame.
    const at = Math.max(s.frames[i], 1);
    const next = i + 1 < s.values.length ? s.frames[i + 1] : run.frames + 1;
    if (!kind || next <= at) continue;
    const x = vp.xOf(at);
    if (next - at > 1) {
      // A command left in place is sent again on every frame until it changes.
      ctx.strokeStyle = p.color(kind === "other" ? "muted" : kind);
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(Math.max(x, LABEL_WIDTH), mid + MARK_ROW[kind]);
      ctx.lineTo(Math.min(vp.xOf(next - 1), vp.plotRight()), mid + MARK_ROW[kind]);
      ctx.stroke();
    }
    const column = Math.round(x) * MARK_KINDS.length + MARK_KINDS.indexOf(kind);
    if (!seen.has(column) && x >= LABEL_WIDTH - 1) {
      seen.set(column, true);
      mark(p, kind, x, mid + MARK_ROW[kind]);
    }
    p.drawn.marks.push({ x, slot: lane.slot.column, kind, frame: at });
  }
}

function hostActionFill(p, a) {
  return a === HOST_ONCE ? p.color("once") : a === HOST_STOP ? p.color("stop") :
    a === HOST_LOOP || a === HOST_VOLUME ? p.color("loop") : OTHER_FILL;
}

// What the host did: a band while it loops the sound, a tick per action.
function hostRow(p, lane) {
  const { ctx, vp } = p;
  const host = lane.slot.host;
  const row = lane.y + lane.height - HOST_ROW_RISE;
  ctx.fillStyle = HOST_BAND_FILL;
  for (const [a, b] of host.loops) {
    if (b < vp.view.a || a > vp.view.b) continue;
    const x0 = Math.max(vp.xOf(a), LABEL_WIDTH), x1 = Math.min(vp.xOf(b), vp.plotRight());
    ctx.fillRect(x0, row - HOST_BAND / 2, Math.max(x1 - x0, 1), HOST_BAND);
  }
  for (let i = Math.max(indexAt(host, vp.view.a), 0); i < host.values.length &&
    host.frames[i] <= vp.view.b; ++i) {
    const x = vp.xOf(host.frames[i]);
    if (x < LABEL_WIDTH) continue;
    ctx.fillStyle = hostActionFill(p, host.values[i]);
    ctx.fillRect(x - HOST_TICK_WIDTH / 2, row - HOST_TICK / 2, HOST_TICK_WIDTH, HOST_TICK);
    p.drawn.hostActions.push({ x, slot: lane.slot.column, text: host.texts[i],
      frame: host.frames[i] });
  }
}

export function drawSoundLane(p, lane) {
  commandMarks(p, lane);
  unwrittenHatching(p, lane.slot.series, lane);
  if (lane.slot.host) hostRow(p, lane);
}
