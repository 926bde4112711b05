// Every mark and line the lanes and the ruler draw, each drawn by one function here, and the
// legend's table of them, so that the legend shows what the lanes draw, drawn by the same code.
// The colours are the style sheet's (MARK_COLORS: each meets 3:1 against the lane's box).

// The style sheet's colours of marks, lines and lamps (tests/viewer/ checks their contrast).
export const MARK_COLORS = ["ink", "muted", "brake", "power", "lamp", "stop", "once", "loop",
  "other", "host-loop", "fail", "held", "key", "door", "call", "value", "reverser", "driver",
  "cursor", "hover", "marker", "differs", "theirs", "unwritten", "jump"];

const KEY_HALF_WIDTH = 4;
const KEY_HALF_HEIGHT = 5;
const SQUARE = 6;
const SOUND_SQUARE = 6;
const ONCE_RADIUS = 3.5;
const LOOP_HALF = 4;
const OTHER_HALF = 4.5;
const HELD_RADIUS = 4;
const FAILED_HALF = 5;
const HOST_TICK_WIDTH = 2;
export const HOST_TICK = 8;
export const HOST_BAND = 5;

function fill(ctx, color, path) {
  ctx.fillStyle = color;
  ctx.beginPath();
  path();
  ctx.fill();
}

// A key call: pressed points down, let go points up, so a press reads as a pair.
export function keyMark(ctx, color, x, y, down) {
  const dir = down ? 1 : -1;
  fill(ctx, color, () => {
    ctx.moveTo(x - KEY_HALF_WIDTH, y - KEY_HALF_HEIGHT * dir);
    ctx.lineTo(x + KEY_HALF_WIDTH, y - KEY_HALF_HEIGHT * dir);
    ctx.lineTo(x, y + KEY_HALF_HEIGHT * dir);
  });
}

export function squareMark(ctx, color, x, y) {
  fill(ctx, color, () => ctx.rect(x - SQUARE / 2, y - SQUARE / 2, SQUARE, SQUARE));
}

// A sound command: stop a square, play once a dot, loop a triangle, any other value a diamond.
export function commandMark(ctx, color, kind, x, y) {
  fill(ctx, color, () => {
    if (kind === "stop") {
      ctx.rect(x - SOUND_SQUARE / 2, y - SOUND_SQUARE / 2, SOUND_SQUARE, SOUND_SQUARE);
    } else if (kind === "once") {
      ctx.arc(x, y, ONCE_RADIUS, 0, 2 * Math.PI);
    } else if (kind === "loop") {
      ctx.moveTo(x - LOOP_HALF, y + LOOP_HALF - 0.5);
      ctx.lineTo(x + LOOP_HALF, y + LOOP_HALF - 0.5);
      ctx.lineTo(x, y - LOOP_HALF);
    } else {
      ctx.moveTo(x, y - OTHER_HALF);
      ctx.lineTo(x + OTHER_HALF, y);
      ctx.lineTo(x, y + OTHER_HALF);
      ctx.lineTo(x - OTHER_HALF, y);
    }
  });
}

// An action of the host on a sound: a tick.
export function hostTick(ctx, color, x, y) {
  ctx.fillStyle = color;
  ctx.fillRect(x - HOST_TICK_WIDTH / 2, y - HOST_TICK / 2, HOST_TICK_WIDTH, HOST_TICK);
}

// A sound the host is looping, from x0 to x1.
export function loopBand(ctx, color, x0, x1, y) {
  ctx.fillStyle = color;
  ctx.fillRect(x0, y - HOST_BAND / 2, Math.max(x1 - x0, 1), HOST_BAND);
}

// A sound the host played once: a tick with a short fading tail, as heard.
export function onceTail(ctx, color, x, y, length) {
  hostTick(ctx, color, x, y);
  ctx.fillStyle = color;
  ctx.globalAlpha = 0.5;
  ctx.fillRect(x, y - 1, length, 2);
  ctx.globalAlpha = 1;
}

export function expectationMark(ctx, color, held, x, y) {
  fill(ctx, color, () => {
    if (held) ctx.arc(x, y, HELD_RADIUS, 0, 2 * Math.PI);
    else ctx.rect(x - FAILED_HALF, y - FAILED_HALF, 2 * FAILED_HALF, 2 * FAILED_HALF);
  });
}

// Calls too close together to draw apart: their count in a rounded box.
export function clusterMark(ctx, color, text, x, y) {
  const w = ctx.measureText(text).width + 6;
  ctx.fillStyle = color;
  ctx.beginPath();
  ctx.roundRect(x - w / 2, y - 7, w, 14, 4);
  ctx.fill();
  ctx.fillStyle = "#ffffff";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(text, x, y + 0.5);
}

export function line(ctx, color, width, dash, x0, y0, x1, y1) {
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.setLineDash(dash);
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(x1, y1);
  ctx.stroke();
  ctx.setLineDash([]);
}

// The legend: every mark and line style, drawn in a swatch w by h by the functions above.
export const LEGEND = [
  { group: "Lines", label: "speed", draw: (c, k, w, h) => line(c, k("ink"), 2, [], 2, h - 3, w - 2,
    3) },
  { group: "Lines", label: "handle the plug-in commanded (brake, power)", draw: (c, k, w, h) => {
    line(c, k("brake"), 2, [], 2, h / 2 - 2, w - 2, h / 2 - 2);
    line(c, k("power"), 2, [], 2, h / 2 + 3, w - 2, h / 2 + 3);
  } },
  { group: "Lines", label: "handle the driver set", draw: (c, k, w, h) =>
    line(c, k("driver"), 1.5, [4, 3], 2, h / 2, w - 2, h / 2) },
  { group: "Lines", label: "panel value (steps)", draw: (c, k, w, h) => {
    line(c, k("value"), 2, [], 2, h - 3, w / 2, h - 3);
    line(c, k("value"), 2, [], w / 2, 3, w - 2, 3);
  } },
  { group: "Lines", label: "lamp lit (0/1 panel slot)", draw: (c, k, w, h) => {
    c.fillStyle = k("lamp");
    c.fillRect(2, 3, w - 4, h - 6);
  } },
  { group: "Lines", label: "the other run (golden or B), where it differs", draw: (c, k, w, h) =>
    line(c, k("theirs"), 2, [3, 2], 2, h / 2, w - 2, h / 2) },
  { group: "Sound commands", label: "play once (1)", draw: (c, k, w, h) =>
    commandMark(c, k("once"), "once", w / 2, h / 2) },
  { group: "Sound commands", label: "loop (0)", draw: (c, k, w, h) =>
    commandMark(c, k("loop"), "loop", w / 2, h / 2) },
  { group: "Sound commands", label: "stop (-10000)", draw: (c, k, w, h) =>
    commandMark(c, k("stop"), "stop", w / 2, h / 2) },
  { group: "Sound commands", label: "any other value", draw: (c, k, w, h) =>
    commandMark(c, k("other"), "other", w / 2, h / 2) },
  { group: "Sound commands", label: "command left in place (2: continue)", draw: (c, k, w, h) => {
    commandMark(c, k("once"), "once", 5, h / 2);
    line(c, k("once"), 1, [], 5, h / 2, w - 2, h / 2);
  } },
  { group: "Sounds as heard", label: "the host loops the sound", draw: (c, k, w, h) =>
    loopBand(c, k("host-loop"), 2, w - 2, h / 2) },
  { group: "Sounds as heard", label: "the host plays it once", draw: (c, k, w, h) =>
    onceTail(c, k("once"), 4, h / 2, w - 8) },
  { group: "Sounds as heard", label: "the host stops it", draw: (c, k, w, h) =>
    hostTick(c, k("stop"), w / 2, h / 2) },
  { group: "Host calls", label: "key pressed (down) and let go (up)", draw: (c, k, w, h) => {
    keyMark(c, k("key"), w / 2 - 6, h / 2, true);
    keyMark(c, k("key"), w / 2 + 6, h / 2, false);
  } },
  { group: "Host calls", label: "doors, handles and other calls", draw: (c, k, w, h) => {
    squareMark(c, k("door"), w / 2 - 6, h / 2);
    squareMark(c, k("call"), w / 2 + 6, h / 2);
  } },
  { group: "Host calls", label: "calls too close to draw apart (hover: the list)",
    draw: (c, k, w, h) => {
      c.font = "10px system-ui, sans-serif";
      clusterMark(c, k("call"), "×7", w / 2, h / 2);
    } },
  { group: "Expectations", label: "held", draw: (c, k, w, h) =>
    expectationMark(c, k("held"), true, w / 2, h / 2) },
  { group: "Expectations", label: "failed", draw: (c, k, w, h) =>
    expectationMark(c, k("fail"), false, w / 2, h / 2) },
  { group: "Marks", label: "slot left unwritten (--mark-unwritten)", draw: (c, k, w, h) => {
    c.strokeStyle = k("unwritten");
    c.beginPath();
    for (let x = -h; x < w; x += 6) { c.moveTo(x, h); c.lineTo(x + h, 0); }
    c.stroke();
  } },
  { group: "Marks", label: "differs from the other run", draw: (c, k, w, h) => {
    c.fillStyle = k("differs-shade");
    c.fillRect(4, 1, w - 8, h - 2);
    c.fillStyle = k("differs");
    c.fillRect(4, 1, w - 8, 4);
  } },
  { group: "Marks", label: "speed not a number or infinite", draw: (c, k, w, h) => {
    c.fillStyle = k("fail");
    c.fillRect(w / 2 - 3, 2, 6, 7);
  } },
  { group: "Ruler", label: "pinned cursor (click)", draw: (c, k, w, h) =>
    line(c, k("cursor"), 2, [], w / 2, 1, w / 2, h - 1) },
  { group: "Ruler", label: "pointer (hover)", draw: (c, k, w, h) =>
    line(c, k("hover"), 1, [3, 2], w / 2, 1, w / 2, h - 1) },
  { group: "Ruler", label: "marker", draw: (c, k, w, h) =>
    line(c, k("marker"), 1.5, [], w / 2, 1, w / 2, h - 1) },
  { group: "Ruler", label: "the clock jumps or goes back", draw: (c, k, w, h) => {
    c.fillStyle = k("jump");
    c.font = "12px system-ui, sans-serif";
    c.textAlign = "center";
    c.textBaseline = "middle";
    c.fillText("⟲", w / 2, h / 2);
  } },
];
