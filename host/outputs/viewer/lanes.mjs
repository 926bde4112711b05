// The lanes: which the run has, in order from the top, each with its kind (which drawing it gets),
// label, height and place on the canvas. Uses nothing of the browser.

// Between two lanes, above the first, and the time axis' band below the last.
const GAP = 6;
const TOP = 8;
export const AXIS_HEIGHT = 34;

const SPEED_HEIGHT = 150;
// A notch lane gives each notch this many pixels, plus a margin, and is never lower than the least.
const NOTCH_ROW = 13;
const NOTCH_MARGIN = 12;
const NOTCH_LEAST = 60;
const REVERSER_HEIGHT = 48;
const CALLS_HEIGHT = 52;
const LAMP_HEIGHT = 26;
const VALUE_HEIGHT = 44;
const SOUND_HEIGHT = 30;
// A sound lane with a host has a row along its bottom for what the host did.
const SOUND_WITH_HOST_HEIGHT = 38;
const EXPECT_HEIGHT = 34;

// Spread arguments (Math.max(...values)) would overflow the stack on a long run's millions.
const highest = values => values.reduce((m, v) => (v !== null && v > m ? v : m), 1);

// A notch lane as tall as the highest notch commanded, set by the driver, or the emergency brake.
function notchLane(run, what, label) {
  const top = Math.max(highest([highest(run.handles[what].values),
    highest(run.driver[what].values)]), run.emergencyNotch || 0);
  return { kind: "notch", what, label, sub: "commanded / driver", top,
    height: Math.max(NOTCH_LEAST, (top + 1) * NOTCH_ROW + NOTCH_MARGIN) };
}

function slotLane(s) {
  const kind = s.sound ? "sound" : s.lamp ? "lamp" : "value";
  const height = s.sound ? (s.host ? SOUND_WITH_HOST_HEIGHT : SOUND_HEIGHT) :
    s.lamp ? LAMP_HEIGHT : VALUE_HEIGHT;
  return { kind, slot: s, label: s.name, sub: s.named ? s.column : "", height };
}

// The lanes of a decoded run, placed from the top, and the canvas height they need.
export function layoutLanes(run) {
  const speeds = run.speed.values;
  const lanes = [
    { kind: "speed", label: "speed (km/h)", height: SPEED_HEIGHT,
      low: speeds.reduce((m, v) => (isFinite(v) && v < m ? v : m), 0),
      high: speeds.reduce((m, v) => (isFinite(v) && v > m ? v : m), 0) },
    notchLane(run, "brake", "brake notch"),
    notchLane(run, "power", "power notch"),
    { kind: "notch", what: "reverser", label: "reverser", sub: "commanded / driver", bottom: -1,
      top: 1, height: REVERSER_HEIGHT },
    { kind: "calls", label: "host calls", sub: "between frames", height: CALLS_HEIGHT },
    ...run.slots.map(slotLane),
    { kind: "expect", label: "expectations", sub: "checked on the frame", height: EXPECT_HEIGHT },
  ];
  let y = TOP;
  for (const lane of lanes) {
    lane.y = y;
    y += lane.height + GAP;
  }
  return { lanes, height: y + AXIS_HEIGHT };
}
