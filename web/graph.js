// The energy graph of the last steps, as the session lays it out (studio/energy_plot.hpp): its
// curves, their names and colours, the ground, the decades' and zero's lines, the labels and the
// scale come from the session; the page only draws them on its canvas, a pixel per step (more while
// a lesson's step looks at its last few steps). While the
// session compares two cloths, the second cloth's total comes last, named under the legend.
import { cssColour, element } from './dom.js';

export class EnergyGraph {
  constructor(clothsim) {
    this.session = clothsim.session;
    this.curves = clothsim.module.energyCurves();
    this.palette = clothsim.module.plotPalette();
    this.canvas = element('energy');
    this.canvas.width = clothsim.module.energySteps;
    this.scale = element('energy-scale');
    this.title = element('energy-title');
    this.growth = element('energy-growth');
    element('energy-legend').replaceChildren(...this.curves.map(({ name, colour }) => {
      const entry = document.createElement('span');
      entry.textContent = name;
      entry.style.color = cssColour(colour);
      return entry;
    }));
    this.second = clothsim.module.secondCurve();
    this.secondLegend = element('energy-second');
    this.secondLegend.textContent = this.second.name;
    this.secondLegend.style.color = cssColour(this.second.colour);
  }

  draw() {
    const { canvas, curves, palette } = this;
    // Heights run from the centre of the bottom row of pixels to the centre of the top one.
    const plot = this.session.energyPlot(canvas.height - 1);
    const y = (height) => (1 - height) * (canvas.height - 1) + 0.5;
    const context = canvas.getContext('2d');
    const line = (height, colour) => {
      context.fillStyle = cssColour(colour);
      context.fillRect(0, Math.floor(y(height)), canvas.width, 1);
    };
    context.fillStyle = cssColour(palette.ground);
    context.fillRect(0, 0, canvas.width, canvas.height);
    for (const height of plot.decades) line(height, palette.decadeLine);
    if (!Number.isNaN(plot.zero)) line(plot.zero, palette.zeroLine);
    // A curve of `samples` heights, sample k at heights[k * stride + offset], broken where the cloth
    // was no longer finite.
    const curve = (colour, heights, samples, stride, offset) => {
      context.strokeStyle = cssColour(colour);
      context.beginPath();
      let drawing = false;
      for (let k = 0; k < samples; ++k) {
        const height = heights[k * stride + offset];
        if (Number.isNaN(height)) {
          drawing = false;
        } else if (drawing) {
          context.lineTo(k * plot.stepWidth + 0.5, y(height));
        } else {
          context.moveTo(k * plot.stepWidth + 0.5, y(height));
          drawing = true;
        }
      }
      context.stroke();
    };
    curves.forEach(({ colour }, c) => curve(colour, plot.heights, plot.samples, curves.length, c));
    curve(this.second.colour, plot.second, plot.second.length, 1, 0);
    this.secondLegend.hidden = plot.second.length === 0;
    context.fillStyle = cssColour(palette.label);
    context.font = '11px monospace';
    context.textBaseline = 'top';
    context.fillText(plot.top, 3, 2);
    context.textBaseline = 'bottom';
    context.fillText(plot.bottom, 3, canvas.height - 2);
    this.scale.textContent = plot.scale;
    this.title.textContent = plot.title;
    this.growth.textContent = plot.growth;
  }
}
