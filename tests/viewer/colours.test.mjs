// The trace page's colours of marks, lines and lamps (host/outputs/viewer/marks.mjs names them,
// viewer.css sets them) each stand out at 3:1 or more, as WCAG asks of graphics, against the
// lanes' boxes and the page behind the cab view's lamps.
//
//   node colours.test.mjs SOURCE_DIR
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { MARK_COLORS } from "../../host/outputs/viewer/marks.mjs";

const LEAST_CONTRAST = 3;
const BACKGROUNDS = ["box", "paper"];

const [source] = process.argv.slice(2);
const css = readFileSync(join(source, "host/outputs/viewer/viewer.css"), "utf8");
const root = css.match(/:root\s*{([^}]*)}/)[1];
const colors = Object.fromEntries([...root.matchAll(/--([a-z-]+):\s*(#[0-9a-fA-F]{6})\s*;/g)]
  .map(([, name, hex]) => [name, hex]));

// WCAG 2's relative luminance and contrast ratio.
function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16) / 255)
    .map(c => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

test("every mark colour is set, as a plain colour, and stands out at 3:1", () => {
  const weak = [];
  for (const name of MARK_COLORS) {
    assert.ok(colors[name], `--${name} is not set as #rrggbb in viewer.css's :root`);
    for (const bg of BACKGROUNDS) {
      const c = contrast(colors[name], colors[bg]);
      if (c < LEAST_CONTRAST) weak.push(`--${name} ${colors[name]} on --${bg}: ${c.toFixed(2)}:1`);
    }
  }
  assert.deepEqual(weak, []);
});
