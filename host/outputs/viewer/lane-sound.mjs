// The sound lanes: a mark per command the plug-in sent (stop, play once, loop, any other value),
// each at its own height, a thin line while the command is left in place; and along the bottom the
// sound as heard, by the host's sound rule (the chosen host's, or the default's): a band while it
// loops, a tick and a tail where it plays once, a tick where it stops, with the host's word where
// there is room. The other run's commands, where they differ, along the top. A group of sounds
// (the sequence player's fifteen) closed is all of its members' on one lane, each play-once mark
// named by its member's number.
import { HOST_LOOP, HOST_ONCE, HOST_STOP, HOST_VOLUME } from "./data.mjs";
import { indexAt } from "./series.mjs";
import { commandKind } from "./format.mjs";
import { SMALL_FONT, TINY_FONT, unwrittenHatching } from "./paint.mjs";
import { commandMark, hostTick, loopBand, onceTail, HOST_TICK } from "./marks.mjs";

// Each command has its own height in the lane, so a stop and a play-once on the same pixel never
// hide each other.
const MARK_ROW = { stop: -7, once: 0, loop: 7, other: 0 };
const MARK_KINDS = ["stop", "once", "loop", "other"];
const KIND_COLOR = { stop: "stop", once: "once", loop: "loop", other: "other" };
// The commands' middle this far above the lane's middle when there is a row for the host.
const COMMANDS_RISE = 4;
// The host's row: this far above the lane's bottom.
const HOST_ROW_RISE = 7;
// A play-once tail is this long at most, and stops short of the next action.
const ONCE_TAIL = 24;
const TAIL_GAP = 2;
// The host's word is written this far right of its tick where there is room, and a member's number
// this far right of its mark.
const WORD_DX = 4;
const WORD_SPACING = 4;
const NUMBER_DX = 5;
// The other run's commands along the lane's top.
const THEIRS_DY = 5;

// The plug-in's commands of one series: a mark where each is sent, once per pixel column and kind.
// label(i) names a mark (a group's member number), or is null.
function commandMarks(p, row, series, column, mid, color, label) {
  const { ctx, vp, run } = p;
  const first = Math.max(indexAt(series, vp.view.a), 0);
  const last = indexAt(series, vp.view.b);
  const seen = new Set();  // pixel column and kind already marked
  let labelEnd = -Infinity;
  for (let i = first; i <= last && i < series.values.length; ++i) {
    const kind = commandKind(series.values[i]);
    // What the host's array held before the first frame is read on the first frame.
    const at = Math.max(series.frames[i], 1);
    const next = i + 1 < series.values.length ? series.frames[i + 1] : run.frames + 1;
    if (!kind || next <= at) continue;
    const x = vp.xOf(at), y = mid + MARK_ROW[kind];
    const c = color || p.color(KIND_COLOR[kind]);
    if (next - at > 1 && !color) {
      // A command left in place is sent again on every frame until it changes.
      ctx.strokeStyle = c;
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(Math.max(x, vp.plotLeft()), y);
      ctx.lineTo(Math.min(vp.xOf(next), vp.plotRight()), y);
      ctx.stroke();
    }
    const key = Math.round(x) * MARK_KINDS.length + MARK_KINDS.indexOf(kind);
    if (seen.has(key) || x < vp.plotLeft() - 1) continue;
    seen.add(key);
    commandMark(ctx, c, kind, x, y);
    p.drawn.marks.push({ x, slot: column, kind, frame: at });
    const text = label && kind === "once" ? label : "";
    if (text && x + NUMBER_DX > labelEnd + WORD_SPACING) {
      ctx.font = TINY_FONT;
      ctx.textAlign = "left";
      ctx.textBaseline = "middle";
      ctx.fillStyle = p.color("ink");
      ctx.fillText(text, x + NUMBER_DX, y);
      labelEnd = x + NUMBER_DX + ctx.measureText(text).width;
    }
  }
}

function hostColor(p, a) {
  return a === HOST_ONCE ? p.color("once") : a === HOST_STOP ? p.color("stop") :
    a === HOST_LOOP || a === HOST_VOLUME ? p.color("host-loop") : p.color("other");
}

// What the host did with one sound: a band while it loops, a tick per action and a tail after a
// play-once; with words, the host's word for each where there is room.
function hostRow(p, row, host, column, words) {
  const { ctx, vp } = p;
  const y = row.y + row.height - HOST_ROW_RISE;
  for (const [a, b] of host.loops) {
    if (b < vp.view.a || a > vp.view.b) continue;
    const x0 = Math.max(vp.xOf(a), vp.plotLeft()), x1 = Math.min(vp.xOf(b), vp.plotRight());
    loopBand(ctx, p.color("host-loop"), x0, x1, y);
  }
  let wordEnd = -Infinity;
  ctx.font = SMALL_FONT;
  ctx.textAlign = "left";
  ctx.textBaseline = "middle";
  const end = host.values.length;
  for (let i = Math.max(indexAt(host, vp.view.a), 0); i < end && host.frames[i] <= vp.view.b;
    ++i) {
    const x = vp.xOf(host.frames[i]);
    if (x < vp.plotLeft()) continue;
    const a = host.values[i];
    const nextX = i + 1 < end ? vp.xOf(host.frames[i + 1]) : vp.plotRight();
    if (a === HOST_ONCE) {
      onceTail(ctx, hostColor(p, a), x, y, Math.max(0, Math.min(ONCE_TAIL, nextX - x - TAIL_GAP)));
    } else {
      hostTick(ctx, hostColor(p, a), x, y);
    }
    p.drawn.hostActions.push({ x, slot: column, text: host.texts[i], frame: host.frames[i] });
    if (!words) continue;
    const word = host.texts[i], w = ctx.measureText(word).width;
    if (x + WORD_DX > wordEnd + WORD_SPACING && x + WORD_DX + w < Math.min(nextX, vp.plotRight())) {
      ctx.fillStyle = p.color("muted");
      ctx.fillText(word, x + WORD_DX, y - HOST_TICK / 2 - 1);
      wordEnd = x + WORD_DX + w;
    }
  }
}

// The middle of a sound lane's commands.
function commandsMiddle(row, hosted) {
  return row.y + row.height / 2 - (hosted ? COMMANDS_RISE : 0);
}

export function drawSoundLane(p, row) {
  const slot = row.lane.slot;
  const theirs = slot.theirs || (p.comparison && p.comparison.theirSlots.get(slot.column));
  const mid = commandsMiddle(row, !!slot.host);
  if (theirs && theirs.series) {
    commandMarks(p, row, theirs.series, slot.column + " theirs", row.y + THEIRS_DY,
      p.color("theirs"), null);
  }
  if (slot.series) commandMarks(p, row, slot.series, slot.column, mid, null, null);
  unwrittenHatching(p, slot.series, row);
  if (slot.host) hostRow(p, row, slot.host, slot.column, true);
}

// A group closed: its members' commands on one lane, each play-once named by its member's number
// (its name's, or its slot's), and the sounds heard along the bottom.
export function drawGroupLane(p, row) {
  if (row.header) return;
  const members = row.lane.members.map(m => m.slot);
  const hosted = members.some(s => s.host);
  const mid = commandsMiddle(row, hosted);
  for (const s of members) {
    const named = s.named && s.name.match(/(\d+)$/);
    if (s.series) commandMarks(p, row, s.series, s.column, mid, null, named ? named[1] : String(s.index));
  }
  for (const s of members) if (s.host) hostRow(p, row, s.host, s.column, false);
}
