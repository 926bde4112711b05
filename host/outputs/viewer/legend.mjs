// The legend: every mark and line style of the lanes and the ruler, each swatch drawn by the
// function that draws it on the lanes (marks.mjs), under its group's heading.
import { LEGEND } from "./marks.mjs";
import { escapeHtml } from "./format.mjs";

const SWATCH_WIDTH = 34;
const SWATCH_HEIGHT = 16;

// Fills element with the legend; color(name) is a colour of the page's style sheet.
export function fillLegend(element, color) {
  const groups = [...new Set(LEGEND.map(e => e.group))];
  element.innerHTML = `<div class="legend">` + groups.map(g => `<div class="legend-group">` +
    `<h3>${escapeHtml(g)}</h3><ul>` + LEGEND.map((e, i) => (e.group !== g ? "" :
    `<li><canvas data-legend="${i}" width="${SWATCH_WIDTH}" height="${SWATCH_HEIGHT}"></canvas>` +
      `<span>${escapeHtml(e.label)}</span></li>`)).join("") + `</ul></div>`).join("") + `</div>`;
  const dpr = window.devicePixelRatio || 1;
  for (const canvas of element.querySelectorAll("canvas[data-legend]")) {
    canvas.width = SWATCH_WIDTH * dpr;
    canvas.height = SWATCH_HEIGHT * dpr;
    canvas.style.width = SWATCH_WIDTH + "px";
    canvas.style.height = SWATCH_HEIGHT + "px";
    const ctx = canvas.getContext("2d");
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    LEGEND[Number(canvas.dataset.legend)].draw(ctx, color, SWATCH_WIDTH, SWATCH_HEIGHT);
  }
}
