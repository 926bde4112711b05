// The lanes: which the run has (its catalogue), each with a stable id, its kind (which drawing it
// gets), label, height and the trace columns it shows; slots named as a numbered series (the
// fifteen sequence sounds) grouped into one lane that expands; and which of them show, in what
// order, one under the other (the layout). Uses nothing of the browser.

const SPEED_HEIGHT = 130;
// A notch lane gives each notch this many pixels, plus a margin, and is never lower than the least.
const NOTCH_ROW = 10;
const NOTCH_MARGIN = 12;
const NOTCH_LEAST = 60;
const REVERSER_HEIGHT = 48;
const CALLS_HEIGHT = 52;
const LAMP_HEIGHT = 26;
const VALUE_HEIGHT = 44;
const SOUND_HEIGHT = 30;
// A sound lane with a host has a row along its bottom for what the host did.
const SOUND_WITH_HOST_HEIGHT = 40;
const GROUP_HEIGHT = 40;
const GROUP_HEADER_HEIGHT = 20;
const EXPECT_HEIGHT = 34;
const DIFFERENCES_HEIGHT = 30;
// Between two lanes, and above the first.
const GAP = 6;
const TOP = 6;
// Slots named "NAME 1", "NAME 2", ... in a row of slots make a group from this many on; so do
// unnamed slots in a row from this many.
const LEAST_NAMED_GROUP = 3;
const LEAST_UNNAMED_GROUP = 8;
const NUMBERED_NAME = /^(.*?)\s*(\d+)$/;

// Spread arguments (Math.max(...values)) would overflow the stack on a long run's millions.
const highest = values => values.reduce((m, v) => (v !== null && v > m ? v : m), 1);

// A notch lane as tall as the highest notch commanded, set by the driver, or the emergency brake.
function notchLane(run, what, label) {
  const top = Math.max(highest([highest(run.handles[what].values),
    highest(run.driver[what].values)]), run.emergencyNotch || 0);
  return { id: what, kind: "notch", what, label, sub: "commanded / driver", top,
    columns: [what], height: Math.max(NOTCH_LEAST, (top + 1) * NOTCH_ROW + NOTCH_MARGIN) };
}

function slotLane(s) {
  const kind = s.sound ? "sound" : s.lamp ? "lamp" : "value";
  const height = s.sound ? (s.host ? SOUND_WITH_HOST_HEIGHT : SOUND_HEIGHT) :
    s.lamp ? LAMP_HEIGHT : VALUE_HEIGHT;
  return { id: s.column, kind, slot: s, label: s.name, sub: s.named ? s.column : "", height,
    columns: [s.column, s.column + " host"] };
}

// Runs of slot lanes that make groups: [first, last] indices into lanes.
function groupRuns(lanes) {
  const runs = [];
  let i = 0;
  while (i < lanes.length) {
    const key = l => {
      const m = l.slot.named && l.slot.name.match(NUMBERED_NAME);
      return m ? { stem: m[1], n: Number(m[2]) } : { stem: null, n: null };
    };
    const first = key(lanes[i]);
    let j = i + 1;
    for (; j < lanes.length; ++j) {
      const a = lanes[j - 1].slot, b = lanes[j].slot, k = key(lanes[j]);
      const inRow = a.sound === b.sound && b.index === a.index + 1;
      const sameName = k.stem === first.stem &&
        (k.stem === null ? !b.named : k.n === key(lanes[j - 1]).n + 1);
      if (!inRow || !sameName) break;
    }
    const least = first.stem === null ? LEAST_UNNAMED_GROUP : LEAST_NAMED_GROUP;
    if (j - i >= least && (first.stem !== null || !lanes[i].slot.named)) runs.push([i, j - 1]);
    i = j;
  }
  return runs;
}

function groupLane(members) {
  const a = members[0].slot, b = members[members.length - 1].slot;
  const m = a.named && a.name.match(NUMBERED_NAME), n = b.named && b.name.match(NUMBERED_NAME);
  const array = a.sound ? "sound" : "panel";
  const range = `${array}[${a.index}]–[${b.index}]`;
  return { id: `group:${a.column}`, kind: "group", members,
    label: m ? `${m[1]} ${m[2]}–${n[2]}` : range, sub: m ? range : `${members.length} slots`,
    height: GROUP_HEIGHT, columns: members.flatMap(l => l.columns) };
}

// Slots only the other run changed, as lanes of their own (ours never wrote them).
function theirOnlySlots(run, comparison) {
  if (!comparison) return [];
  const ours = new Set(run.slots.map(s => s.column));
  return comparison.theirs.slots.filter(s => s.series && !ours.has(s.column))
    .map(s => ({ ...s, series: null, theirsOnly: true, theirs: s }));
}

// Every lane the run has, top-level ones in their first order, and each lane by its id.
export function laneCatalogue(run, comparison) {
  const speeds = run.speed.values;
  const slots = run.slots.concat(theirOnlySlots(run, comparison))
    .sort((a, b) => (a.sound - b.sound) || (a.index - b.index));
  const slotLanes = slots.map(slotLane);
  const runs = groupRuns(slotLanes);
  const top = [];
  let next = 0;
  for (const [first, last] of runs) {
    top.push(...slotLanes.slice(next, first), groupLane(slotLanes.slice(first, last + 1)));
    next = last + 1;
  }
  top.push(...slotLanes.slice(next));
  const lanes = [
    ...(comparison ? [{ id: "differences", kind: "differences", label: "differences",
      sub: `${comparison.theirLabel} / ${comparison.ourLabel}`, height: DIFFERENCES_HEIGHT,
      columns: comparison.columns }] : []),
    { id: "speed", kind: "speed", label: "speed (km/h)", height: SPEED_HEIGHT, columns: ["speed"],
      low: speeds.reduce((m, v) => (isFinite(v) && v < m ? v : m), 0),
      high: speeds.reduce((m, v) => (isFinite(v) && v > m ? v : m), 0) },
    notchLane(run, "brake", "brake notch"),
    notchLane(run, "power", "power notch"),
    { id: "reverser", kind: "notch", what: "reverser", label: "reverser",
      sub: "commanded / driver", bottom: -1, top: 1, height: REVERSER_HEIGHT,
      columns: ["reverser"] },
    { id: "calls", kind: "calls", label: "host calls", sub: "between frames",
      height: CALLS_HEIGHT, columns: [] },
    ...top,
    { id: "expect", kind: "expect", label: "expectations", sub: "checked on the frame",
      height: EXPECT_HEIGHT, columns: [] },
  ];
  const byId = new Map();
  for (const l of lanes) {
    byId.set(l.id, l);
    for (const m of l.members || []) {
      m.group = l.id;
      byId.set(m.id, m);
    }
  }
  return { lanes, byId };
}

// Which lanes show, in what order, which groups are open and which lane is selected.
export function defaultLaneState(catalogue) {
  return { order: catalogue.lanes.map(l => l.id), hidden: new Set(), expanded: new Set(),
    selected: catalogue.lanes.find(l => l.kind === "speed").id };
}

// The rows shown, placed from the top, and the height they need: a group closed is one row; open,
// a header row and a row per member.
export function layoutLanes(catalogue, state) {
  const rows = [];
  let y = TOP;
  const place = (lane, height, depth, header) => {
    rows.push({ lane, y, height, depth, header });
    y += height + GAP;
  };
  for (const id of state.order) {
    const lane = catalogue.byId.get(id);
    if (!lane || state.hidden.has(id)) continue;
    if (lane.kind !== "group" || !state.expanded.has(id)) {
      place(lane, lane.height, 0, false);
      continue;
    }
    place(lane, GROUP_HEADER_HEIGHT, 0, true);
    for (const m of lane.members) if (!state.hidden.has(m.id)) place(m, m.height, 1, false);
  }
  return { rows, height: y };
}

// The row at y, or null between rows.
export function rowAt(layout, y) {
  for (const r of layout.rows) if (y >= r.y && y < r.y + r.height) return r;
  return null;
}

// Moves a top-level lane (or its group, for a member) by delta places among the shown ones.
export function moveLane(catalogue, state, id, delta) {
  const lane = catalogue.byId.get(id);
  const topId = lane && lane.group ? lane.group : id;
  const shown = state.order.filter(i => !state.hidden.has(i));
  const at = shown.indexOf(topId), to = at + delta;
  if (at < 0 || to < 0 || to >= shown.length) return false;
  const order = state.order.slice();
  const a = order.indexOf(shown[at]), b = order.indexOf(shown[to]);
  [order[a], order[b]] = [order[b], order[a]];
  state.order = order;
  return true;
}

// The selectable rows in order, for stepping the selection up and down.
export function shownLaneIds(layout) {
  return layout.rows.map(r => r.lane.id);
}

// Takes the choices a page's address kept (lanes hidden, groups open, the order, the selected
// lane) where they fit this run's lanes.
export function chooseLanes(catalogue, state, choices) {
  const known = ids => new Set([...ids].filter(id => catalogue.byId.has(id)));
  if (choices.hidden) state.hidden = known(choices.hidden);
  if (choices.expanded) state.expanded = known(choices.expanded);
  if (choices.order) {
    const tops = new Set(catalogue.lanes.map(l => l.id));
    state.order = [...new Set(choices.order.filter(id => tops.has(id))
      .concat(catalogue.lanes.map(l => l.id)))];
  }
  if (choices.selected && catalogue.byId.has(choices.selected)) state.selected = choices.selected;
}
