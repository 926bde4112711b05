// Series lookups. A series is a run's change points: frames[i] is the first frame that holds
// values[i] (null: the slot was left unwritten), until frames[i + 1]. Uses nothing of the browser.

// Changes per block of a series' min/max summary: a series with millions of changes is drawn
// quickly, its blocks standing in for the changes they hold.
const BLOCK = 256;
// A span that crosses more changes than this many blocks is read from the blocks.
const BLOCKS_WORTH_READING = 4;
// A hair below a frame, so that a range ending at frame b leaves out the change at b itself.
const BEFORE_FRAME = 1e-9;

// The index of the last change at or before frame f, or -1.
export function indexAt(series, f) {
  const a = series.frames;
  let lo = 0, hi = a.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (a[mid] <= f) lo = mid + 1; else hi = mid;
  }
  return lo - 1;
}

// The value held on frame f; undefined before the first change.
export function valueAt(series, f) {
  const i = indexAt(series, f);
  return i < 0 ? undefined : series.values[i];
}

// The simulation time of frame f, from the clock's runs of one step; undefined before the first.
export function timeAt(clock, f) {
  const i = indexAt(clock, f);
  if (i < 0) return undefined;
  return clock.time[i] + (f - clock.frames[i]) * clock.step[i];
}

// The min/max of the finite values of each block of a series, made on first use and kept.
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

// [min, max] of the finite values held over frames [a, b), or null when there are none.
export function rangeOver(series, a, b) {
  let lo = Infinity, hi = -Infinity;
  const take = v => {
    if (v === null || v === undefined || !isFinite(v)) return;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  };
  let i = Math.max(indexAt(series, a), 0);
  const end = indexAt(series, b - BEFORE_FRAME) + 1;
  if (end - i > BLOCKS_WORTH_READING * BLOCK) {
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

// [min, max] of the speed over frames [a, b): from the coarsest of the page's stored buckets
// that still fits the span, or from the change points where no bucket does.
export function speedRange(speed, a, b) {
  const perLevel = speed.levels.filter(l => l.size <= b - a);
  if (perLevel.length === 0) return rangeOver(speed, a, b);
  const level = perLevel[perLevel.length - 1];
  let lo = Infinity, hi = -Infinity;
  // Bucket k holds frames k * size + 1 to (k + 1) * size.
  const first = Math.max(Math.floor((a - 1) / level.size), 0);
  const last = Math.min(Math.floor((b - 2) / level.size), level.lo.length - 1);
  for (let k = first; k <= last; ++k) {
    if (level.lo[k] === null) continue;
    lo = Math.min(lo, level.lo[k]);
    hi = Math.max(hi, level.hi[k]);
  }
  return lo <= hi ? [lo, hi] : null;
}

// The frame after f on which the series changes from what it holds on f, or undefined; frames
// before the first (a value the host's arrays held before it) count as the first.
export function nextChange(series, f) {
  const i = indexAt(series, f);
  const { frames } = series;
  for (let j = Math.max(i + 1, 0); j < frames.length; ++j) {
    if (frames[j] > f && frames[j] >= 1) return frames[j];
  }
  return undefined;
}

// The last frame before f on which the series changed, or undefined.
export function previousChange(series, f) {
  const { frames } = series;
  for (let j = indexAt(series, f - 1); j >= 0; --j) {
    if (frames[j] >= 1 && frames[j] < f) return frames[j];
    if (frames[j] < 1) return undefined;
  }
  return undefined;
}

// The first frame whose time is at or after ms, or undefined; runs are looked at in order, so
// that on a clock that goes back it is the first such frame of the run.
export function frameAtTime(clock, frameCount, ms) {
  const { frames, time, step } = clock;
  for (let k = 0; k < frames.length; ++k) {
    const f0 = frames[k], t0 = time[k], s = step[k];
    const last = k + 1 < frames.length ? frames[k + 1] - 1 : frameCount;
    if (t0 >= ms) return f0;
    if (s > 0 && t0 + s * (last - f0) >= ms) return f0 + Math.ceil((ms - t0) / s);
  }
  return undefined;
}

// The frames on which the clock goes back from the frame before (a restart, say), in order.
export function clockBackSteps(clock, frameCount) {
  const out = [];
  const { frames, time, step } = clock;
  for (let k = 0; k < frames.length; ++k) {
    const f0 = frames[k];
    const last = k + 1 < frames.length ? frames[k + 1] - 1 : frameCount;
    if (k > 0 && time[k] < timeAt(clock, f0 - 1)) out.push(f0);
    if (step[k] < 0) for (let f = f0 + 1; f <= last; ++f) out.push(f);
  }
  return Float64Array.from(out);
}
