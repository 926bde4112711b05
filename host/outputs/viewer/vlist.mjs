// A list of any length in a scrolling element, of which only the rows in sight are made: a day's
// events are hundreds of thousands. A click on a row picks it; one row may be the current one,
// shown and scrolled into sight.

// Rows made beyond those in sight, above and below, so that a short scroll shows no gap.
const SLACK = 4;

export function makeVirtualList(element, rowHeight, renderRow, onPick) {
  element.classList.add("vlist");
  element.innerHTML = `<div class="vlist-spacer"></div><div class="vlist-rows"></div>`;
  const spacer = element.firstElementChild, rows = element.lastElementChild;
  let count = 0, current = -1, drawn = "";

  function render() {
    const top = element.scrollTop, height = element.clientHeight || rowHeight * 10;
    const first = Math.max(0, Math.floor(top / rowHeight) - SLACK);
    const last = Math.min(count, Math.ceil((top + height) / rowHeight) + SLACK);
    const key = `${first}:${last}:${current}:${count}`;
    if (key === drawn) return;
    drawn = key;
    rows.style.transform = `translateY(${first * rowHeight}px)`;
    let html = "";
    for (let i = first; i < last; ++i) {
      html += `<div class="vrow${i === current ? " current" : ""}" data-i="${i}" ` +
        `style="height:${rowHeight}px">${renderRow(i)}</div>`;
    }
    rows.innerHTML = html;
  }
  element.addEventListener("scroll", render, { passive: true });
  element.addEventListener("click", ev => {
    const row = ev.target.closest(".vrow");
    if (row) onPick(Number(row.dataset.i));
  });

  return {
    // A new list of n rows, from the top.
    setCount(n) {
      count = n;
      drawn = "";
      spacer.style.height = n * rowHeight + "px";
      element.scrollTop = 0;
      render();
    },
    // Marks row i as the current one (-1: none) and scrolls it into sight.
    setCurrent(i) {
      current = i;
      if (i >= 0) {
        const y = i * rowHeight, h = element.clientHeight;
        if (y < element.scrollTop || y + rowHeight > element.scrollTop + h) {
          element.scrollTop = Math.max(0, y - h / 2);
        }
      }
      drawn = "";
      render();
    },
    render() { drawn = ""; render(); },
  };
}
