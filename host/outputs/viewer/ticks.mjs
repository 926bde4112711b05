// Where the ruler's ticks go: on round times (1, 2, 5, 10 ... ms, s, min, h as the zoom asks),
// placed between frames where a round time falls between two (the time is linear from one frame to
// the next), never inside a jump of the clock, and with the places the clock goes back or jumps
// ahead; and a row of round frame numbers. Uses nothing of the browser.
import { indexAt, timeAt, clockBackSteps } from "./series.mjs";

const S = 1000, MIN = 60 * S, H = 60 * MIN;
// The round steps a tick may take, in milliseconds; past the last, multiples of a day.
const TIME_STEPS = [1, 2, 5, 10, 20, 50, 100, 200, 500, S, 2 * S, 5 * S, 10 * S, 15 * S, 30 * S,
  MIN, 2 * MIN, 5 * MIN, 10 * MIN, 15 * MIN, 30 * MIN, H, 2 * H, 3 * H, 6 * H, 12 * H, 24 * H];
// Two frames further apart in time than this many of the view's usual step are a jump.
const JUMP_STEPS = 4;
// More segments of the clock in view than this many per tick's room: ticks on frames instead.
const SEGMENTS_PER_TICK = 1;

export function timeStepFor(ms) {
  for (const s of TIME_STEPS) if (s >= ms) return s;
  return Math.ceil(ms / (24 * H)) * 24 * H;
}

// A step of 1, 2 or 5 times a power of ten, at least `least`.
export function roundStep(least) {
  if (!(least > 0)) return 1;
  const power = Math.pow(10, Math.floor(Math.log10(least)));
  for (const m of [1, 2, 5, 10]) if (m * power >= least) return m * power;
  return 10 * power;
}

// The last frame from fa to fb, over which the clock only goes forward, whose time is at or
// before ms (ms at least fa's time), by bisection.
function lastFrameBy(clock, fa, fb, ms) {
  let lo = fa, hi = fb;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (timeAt(clock, mid) <= ms) lo = mid; else hi = mid - 1;
  }
  return lo;
}

// The frame (fractional) at which the clock reads ms, given the last frame by it; undefined where
// ms falls in a jump to the next frame.
function frameOfTime(clock, lo, ms, jumpMs) {
  const t0 = timeAt(clock, lo);
  if (t0 === ms) return lo;
  const t1 = timeAt(clock, lo + 1);
  return t1 - t0 > jumpMs ? undefined : lo + (ms - t0) / (t1 - t0);
}

// The ticks of a view: {step (ms, 0 for frame ticks), times: [{frame, ms}], frameTicks: [frames],
// frameStep, backs: [frames the clock goes back on], jumps: [frames after a jump ahead]}.
// spacing is the least room, in pixels, between two ticks' labels.
export function rulerTicks(run, view, plotWidth, spacing, frameSpacing) {
  const out = { step: 0, times: [], frameTicks: [], frameStep: 1, backs: [], jumps: [] };
  if (run.frames === 0) return out;
  const fa = Math.max(1, Math.ceil(view.a)), fb = Math.min(run.frames, Math.floor(view.b));
  const perPixel = (view.b - view.a) / plotWidth;
  out.frameStep = Math.max(1, roundStep(frameSpacing * perPixel));
  for (let f = Math.ceil(fa / out.frameStep) * out.frameStep; f <= fb; f += out.frameStep) {
    out.frameTicks.push(f);
  }
  if (fa > fb) return out;
  const { clock } = run;
  // The clock's usual step here: the run of the middle frame's, or the average.
  const k = indexAt(clock, Math.round((fa + fb) / 2));
  const usual = clock.step[k] > 0 ? clock.step[k] :
    Math.max(1, (timeAt(clock, fb) - timeAt(clock, fa)) / Math.max(1, fb - fa));
  out.step = timeStepFor(usual * perPixel * spacing);
  const jumpMs = Math.max(JUMP_STEPS * usual, out.step);

  // Monotone segments, split where the clock goes back.
  if (!run.clockBacks) run.clockBacks = clockBackSteps(clock, run.frames);
  const backs = Array.from(run.clockBacks.filter(f => f > fa && f <= fb));
  out.backs = backs;
  if (backs.length + 1 > SEGMENTS_PER_TICK * plotWidth / spacing) {
    out.step = 0;
    out.times = out.frameTicks.map(f => ({ frame: f, ms: timeAt(clock, f) }));
    return out;
  }
  const bounds = [fa, ...backs, fb + 1];
  for (let i = 0; i + 1 < bounds.length; ++i) {
    const a = bounds[i], b = bounds[i + 1] - 1;
    const ta = timeAt(clock, a), tb = timeAt(clock, b);
    for (let ms = Math.ceil(ta / out.step) * out.step; ms <= tb;) {
      const lo = lastFrameBy(clock, a, b, ms);
      const f = frameOfTime(clock, lo, ms, jumpMs);
      if (f !== undefined) {
        out.times.push({ frame: f, ms });
        ms += out.step;
        continue;
      }
      // In a jump: on to the first round time after it.
      out.jumps.push(lo + 1);
      ms = Math.ceil(timeAt(clock, lo + 1) / out.step) * out.step;
    }
  }
  return out;
}
