// The planes of stability, as the session shows them and lays them out for this canvas
// (studio/planes_view.hpp): every position, text and colour is the session's, in the canvas's
// pixels; the page only draws them, the points of the motions a step lets grow in the warning
// colour, a second cloth's as rings in its colour, and under them the session's notes: how far the
// analysis of a cloth whose points the planes leave out has come, and contact.
import { element } from './dom.js';

// The font the session leaves room for around each plot.
const font = '11px monospace';
const gap = 3;  // pixels between a label and what it names
const line = 13;  // pixels from one line of labels to the next
const pointRadius = 2.5;
const ringWidth = 1.5;  // of a second cloth's points

// A plane's legend as the session gives it: a swatch of each mark in its colour, and its meaning.
function legendOf({ legend }) {
  const list = document.createElement('ul');
  for (const { mark, colour, text } of legend) {
    const item = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = 'planes-swatch';
    swatch.dataset.mark = mark;
    swatch.style.color = colour;
    swatch.style.background = mark === 'area' || mark === 'dot' ? colour : 'none';
    item.append(swatch, text);
    list.append(item);
  }
  return list;
}

export class Planes {
  constructor(clothsim) {
    this.session = clothsim.session;
    this.module = clothsim.module;
    this.palette = clothsim.module.planePalette();
    this.section = element('planes');
    this.canvas = element('planes-canvas');
    this.legend = element('planes-legend');
    this.analysing = element('planes-analysing');
    this.note = element('planes-note');
    // The plane that holds the method in use, as wide as the side column; a click on it puts both
    // one above the other, and another the one in use alone again.
    this.both = false;
    this.canvas.addEventListener('click', () => {
      this.both = !this.both;
      this.section.classList.toggle('both', this.both);
      this.draw();
    });
  }

  // The canvas as wide in pixels as it is shown, the side column's width, and as tall as a square
  // plot needs, or two; the session lays the planes out side by side in twice that width, and the
  // page draws the second (pairs) where the first would be, or under it.
  fit() {
    const { canvas } = this;
    // What the session's layout leaves around a plot, across and down: a canvas of a plot's side and
    // these has square plots.
    const { planeMarginsAcross: across, planeMarginsDown: down } = this.module;
    const width = Math.max(2 * across + 2, Math.floor(this.section.clientWidth));
    const height = width - across + down;
    const tall = this.both ? 2 * height : height;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== tall) canvas.height = tall;
    return [2 * width, height];
  }

  draw() {
    const shown = this.session.planesShown();
    this.section.hidden = !shown;
    if (!shown) return;
    const { canvas } = this;
    const [width, height] = this.fit();
    const { eigenvalues, pairs, pairsInUse, analysing, note } = this.session.planes(width, height);
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.font = font;
    // The session lays the pairs' plane out right of the other: drawn where it is shown.
    const planes = this.both ? [eigenvalues, pairs] : [pairsInUse ? pairs : eigenvalues];
    planes.forEach((plane, k) => {
      context.save();
      context.translate(plane === pairs ? -canvas.width : 0, k * height);
      this.plane(context, plane);
      context.restore();
    });
    const legends = JSON.stringify(planes.map(({ legend }) => legend));
    if (legends !== this.legends) this.legend.replaceChildren(...planes.map(legendOf));
    this.legends = legends;
    this.analysing.textContent = analysing;
    this.note.textContent = note;
  }

  plane(context, {
    frame, titleLeft, title, xLabel, yLabel, columns, rows, xTicks, yTicks, regions, points, secondPoints,
  }) {
    const { palette } = this;
    const { left, top, side } = frame;
    context.fillStyle = palette.ground;
    context.fillRect(left, top, side, side);
    // The decades' lines, a pixel wide on whole pixels.
    context.fillStyle = palette.grid;
    for (const x of columns) context.fillRect(Math.floor(x), top, 1, side);
    for (const y of rows) context.fillRect(left, Math.floor(y), side, 1);

    context.save();
    context.beginPath();
    context.rect(left, top, side, side);
    context.clip();
    for (const { method, inUse, outline } of regions) {
      context.beginPath();
      for (let k = 0; k < outline.length; k += 2) context.lineTo(outline[k], outline[k + 1]);
      context.closePath();
      if (inUse) {
        context.fillStyle = palette.region;
        context.fill();
      } else {
        context.strokeStyle = palette[`outline.${method}`];
        context.lineWidth = 1;
        context.setLineDash([4, 3]);
        context.stroke();
        context.setLineDash([]);
      }
    }
    // A second cloth's points as rings, under the first's dots, which stay whole over them.
    context.lineWidth = ringWidth;
    for (const { x, y, stable } of secondPoints) {
      context.strokeStyle = stable ? palette.second : palette.growing;
      context.beginPath();
      context.arc(x, y, pointRadius + 1, 0, 2 * Math.PI);
      context.stroke();
    }
    for (const { x, y, stable } of points) {
      context.fillStyle = stable ? palette.stable : palette.growing;
      context.beginPath();
      context.arc(x, y, pointRadius, 0, 2 * Math.PI);
      context.fill();
    }
    context.restore();

    context.fillStyle = palette.text;
    // The y axis's name in the plot's top-left corner, where no motion of a cloth goes.
    context.textAlign = 'left';
    context.textBaseline = 'top';
    context.fillText(yLabel, left + gap, top + gap);
    context.textBaseline = 'bottom';
    context.fillText(title, titleLeft, top - gap);
    context.textAlign = 'right';
    context.textBaseline = 'middle';
    for (const { at, label } of yTicks) context.fillText(label, left - gap, at);
    context.textAlign = 'center';
    context.textBaseline = 'top';
    for (const { at, label } of xTicks) context.fillText(label, at, top + side + gap);
    context.fillText(xLabel, left + side / 2, top + side + gap + line);
  }
}
