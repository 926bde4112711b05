// docs/trace-page.md says what the page does: its tables of keys, gestures and legend entries are
// the page's own (host/outputs/viewer/shortcuts.mjs and marks.mjs), row for row.
//
//   node docs.test.mjs SOURCE_DIR
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { SHORTCUTS, GESTURES } from "../../host/outputs/viewer/shortcuts.mjs";
import { LEGEND } from "../../host/outputs/viewer/marks.mjs";

const [source] = process.argv.slice(2);
const doc = readFileSync(join(source, "docs/trace-page.md"), "utf8");

// The rows of the table whose header row starts with heading, as arrays of cells.
function table(heading) {
  const lines = doc.split("\n");
  const start = lines.findIndex(l => l.startsWith(`| ${heading} |`));
  assert.ok(start >= 0, `docs/trace-page.md has no table headed "${heading}"`);
  const rows = [];
  for (let i = start + 2; i < lines.length && lines[i].startsWith("|"); ++i) {
    rows.push(lines[i].slice(1, -1).split(" | ").map(c => c.trim()));
  }
  return rows;
}

test("the keys' table is the page's", () => {
  assert.deepEqual(table("Key"), SHORTCUTS.map(s => ["`" + s.shown + "`", s.what]));
});

test("the gestures' table is the page's", () => {
  assert.deepEqual(table("Gesture"), GESTURES);
});

test("the legend's table names every entry of the page's legend, in its groups", () => {
  const groups = [...new Set(LEGEND.map(e => e.group))];
  assert.deepEqual(table("Group"), groups.map(g => [g, LEGEND.filter(e => e.group === g)
    .map(e => e.label).join(" · ")]));
});
