// Display messages as the instrument sends them, made in Node: scope snapshots, spectrum
// frames, grain reports and the other payloads, each as the base64 text the page receives.
import { readFileSync } from 'node:fs';
import { kDescriptionFixture } from './paths.mjs';

export const kScopeFrames = 1600;
export const kSpectrumBins = 512;

export function descriptionText() {
  return readFileSync(kDescriptionFixture, 'utf8').trim();
}

export function description() {
  return JSON.parse(descriptionText()).params;
}

export const b64 = (buffer) => Buffer.from(buffer).toString('base64');

// Two channels of a slowly beating pair of tones with a little noise; frame k of a stream.
export function scopePayload(k, amplitude = 0.4) {
  const buffer = Buffer.alloc(2 * kScopeFrames * 4);
  const rate = 48000;
  for (let i = 0; i < kScopeFrames; i++) {
    const t = (k * kScopeFrames * 0.6 + i) / rate;
    const left = amplitude * Math.sin(2 * Math.PI * 220 * t) * (0.6 + 0.4 * Math.sin(2 * Math.PI * 0.7 * t));
    const right = amplitude * Math.sin(2 * Math.PI * 220.8 * t + 0.9) * (0.6 + 0.4 * Math.cos(2 * Math.PI * 0.5 * t));
    buffer.writeFloatLE(left, i * 4);
    buffer.writeFloatLE(right, (kScopeFrames + i) * 4);
  }
  return buffer;
}

// A spectrum frame: a few harmonics of a chord over a falling noise floor.
export function spectrumPayload(k, ctrlTag = 0) {
  const buffer = Buffer.alloc(12 + 2 * kSpectrumBins * 4);
  buffer.writeInt32LE(ctrlTag, 0);
  buffer.writeInt32LE(1, 4);
  buffer.writeInt32LE(0, 8);
  const peaks = [5, 6, 7, 10, 12, 15, 20, 24, 30, 45, 60, 90];
  for (let bin = 0; bin < kSpectrumBins; bin++) {
    let m = 0.002 / (1 + bin * 0.05) * (1 + 0.3 * Math.sin(bin * 0.37 + k * 0.2));
    for (const [n, p] of peaks.entries()) {
      const d = bin - p;
      m += (0.25 / (n + 1)) * Math.exp(-d * d) * (0.7 + 0.3 * Math.sin(k * 0.11 + n));
    }
    buffer.writeFloatLE(m, 12 + bin * 4);
    buffer.writeFloatLE(Math.sin(bin + k), 12 + (kSpectrumBins + bin) * 4);
  }
  return buffer;
}

export function grainReportPayload(count, pan) {
  const buffer = Buffer.alloc(8);
  buffer.writeInt32LE(count, 0);
  buffer.writeFloatLE(pan, 4);
  return buffer;
}

// The second argument of SAMFD: the base64 length plus one.
export const samfdSize = (base64Text) => base64Text.length + 1;
