// The parameter model: one Param per entry of the instrument's description, with the
// conversions between plain values (the parameter's own unit) and the normalised 0..1 values
// that travel to and from the instrument, and the display text of a value.

import { describeName, kSwitchTexts } from './paramNames.js';

export const Shape = Object.freeze({ Linear: 0, Exp: 1 });

const clamp01 = (x) => (x < 0 ? 0 : x > 1 ? 1 : x);

export class Param {
  constructor(entry) {
    this.id = entry.id;
    this.name = String(entry.name);
    this.type = entry.type;
    this.min = Number(entry.min);
    this.max = Number(entry.max);
    this.defaultValue = Number(entry.default);
    // An exponential shape needs a positive range; fall back to linear otherwise.
    this.shape = entry.display_type === Shape.Exp && this.min > 0 && this.max > 0 ? Shape.Exp : Shape.Linear;
    this.stepped = this.type === 'bool' || this.type === 'int' || this.type === 'enum';
    const info = describeName(this.name);
    this.section = info.section;
    this.group = info.group;
    this.label = info.label;
    this.unit = info.unit;
    this.texts = info.texts || (this.type === 'bool' ? kSwitchTexts : null);
    this.normalized = this.toNormalized(this.defaultValue);
  }

  toNormalized(plain) {
    if (!(this.max > this.min)) return 0;
    const v = Math.min(this.max, Math.max(this.min, plain));
    if (this.shape === Shape.Exp) return clamp01(Math.log(v / this.min) / Math.log(this.max / this.min));
    return clamp01((v - this.min) / (this.max - this.min));
  }

  fromNormalized(normalized) {
    const n = clamp01(normalized);
    let v = this.shape === Shape.Exp ? this.min * Math.pow(this.max / this.min, n) : this.min + n * (this.max - this.min);
    if (this.stepped) v = Math.round(v);
    return Math.min(this.max, Math.max(this.min, v));
  }

  // The normalised value a stepped parameter really takes (its whole-number grid point).
  snapNormalized(normalized) {
    return this.stepped ? this.toNormalized(this.fromNormalized(normalized)) : clamp01(normalized);
  }

  get value() {
    return this.fromNormalized(this.normalized);
  }

  get defaultNormalized() {
    return this.toNormalized(this.defaultValue);
  }

  // Number of steps across the range for keyboard moves: every value of a stepped parameter.
  get stepCount() {
    return this.stepped ? Math.max(1, Math.round(this.max - this.min)) : 0;
  }

  formatValue(plain = this.value) {
    if (this.texts) {
      const index = Math.round(plain - this.min);
      return this.texts[index] ?? String(Math.round(plain));
    }
    return formatNumber(plain, this.unit, this.max - this.min);
  }
}

// Readable numbers: kHz above a thousand hertz, fewer decimals for larger values.
export function formatNumber(plain, unit, span) {
  if (unit === 'Hz' && Math.abs(plain) >= 1000) return `${trimDecimals(plain / 1000, 2)} kHz`;
  const magnitude = Math.abs(plain);
  let decimals;
  if (unit === '°') decimals = 0;
  else if (unit === '%') decimals = magnitude > 0 && magnitude < 10 ? 1 : 0;
  else if (unit) decimals = magnitude < 10 ? 2 : magnitude < 100 ? 1 : 0;
  else decimals = span > 20 ? 0 : 2;
  const text = trimDecimals(plain, decimals);
  if (!unit) return text;
  return unit === '°' || unit === '%' ? `${text}${unit}` : `${text} ${unit}`;
}

function trimDecimals(value, decimals) {
  const text = value.toFixed(decimals);
  return text === '-0' || /^-0\.0*$/.test(text) ? text.slice(1) : text;
}

// Builds the parameter list from the description's entries, ordered by index.
export function buildParams(entries) {
  return entries
    .filter((entry) => entry && Number.isInteger(entry.id) && typeof entry.name === 'string')
    .map((entry) => new Param(entry))
    .sort((a, b) => a.id - b.id);
}
