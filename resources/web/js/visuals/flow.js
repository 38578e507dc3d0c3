// The chord voice as flowing streaks: one lane for each of the chord's four notes, placed by
// pitch across the flow (higher notes further up), streaks drifting along the set angle.
// The chord voice's own settings shape it: root and chord place the lanes, the inversion
// lifts them, detune doubles each streak, movement sets the pace of the undulation, cutoff
// lengthens and brightens the streaks, resonance lights their heads, volume and mute dim it.

import { kChordSemitones } from '../paramNames.js';
import { hsla } from './colour.js';
import { newLines, sideBySide } from './lines.js';

const kMaxStreaks = 320;
const kStreaksAtDensity1 = 120;        // at 1328 × 747; scales with the window's diagonal
const kReferenceDiagonal = Math.hypot(1328, 747);
const kSpeedPerSecond = 0.07;          // of the diagonal, at speed 1
const kStreakLength = 0.05;            // of the diagonal, at streak 1
const kLaneSpread = 0.035;             // scatter of streaks about their lane, of the diagonal
const kCentrePitch = Math.log2(220);  // a lane at this pitch runs through the middle
const kLaneOctave = 0.07;              // distance between lanes an octave apart, of the diagonal
const kUndulateSpan = 0.28;            // sideways reach at undulate 1, of the diagonal
const kTurbulenceSpan = 0.4;
const kSegments = 6;                   // line pieces per streak, enough to follow the waves
const kLanes = 4;
const kTwinThreshold = 0.0004;          // below this the detuned twins would overlap
const kTwinPair = [-1, 1];
const kSingle = [0];
const kChordTexts = Object.keys(kChordSemitones);

function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

export class FlowView {
  constructor() {
    const random = seeded(0x0ddba11);
    this.streaks = [];
    for (let i = 0; i < kMaxStreaks; i++) {
      this.streaks.push({
        lane: i % kLanes,
        u: random(),
        across: (random() + random() + random() - 1.5) * 2,
        speed: 0.6 + 0.8 * random(),
        length: 0.5 + random(),
        phase: random() * Math.PI * 2,
        wobble: 0.5 + random(),
      });
    }
    this.lfoPhase = 0;
    this.lanes = new Float32Array(kLanes);
    // This frame's shape of the flow, read by sideways().
    this.shape = { undulate: 0, turbulence: 0, waves: 1, time: 0 };
    this.lines = newLines();
  }

  placeLanes(v) {
    const root = v('Root', 110);
    const chord = kChordSemitones[kChordTexts[Math.round(v('Chord', 0))]] || kChordSemitones.Major;
    const inversion = Math.round(v('Inversion', 0));
    for (let k = 0; k < kLanes; k++) {
      const j = inversion + k;
      const semis = chord[j % kLanes] + 12 * Math.floor(j / kLanes);
      const pitch = Math.log2(root) + semis / 12;
      this.lanes[k] = kLaneOctave * (kCentrePitch - pitch);
    }
  }

  // Sideways position of a point of a streak at place u along the flow.
  sideways(s, u) {
    const { undulate, turbulence, waves, time } = this.shape;
    return this.lanes[s.lane] + s.across * kLaneSpread
      + undulate * Math.sin(u * Math.PI * 2 * waves + this.lfoPhase + s.phase * 0.3)
      + turbulence * 0.5 * (Math.sin(u * 23.7 * s.wobble + time * 1.9 + s.phase) * Math.sin(u * 9.1 + time * 0.7 * s.wobble));
  }

  draw(frame) {
    const { ctx, width, height, dt, time } = frame;
    const v = frame.value;
    const movement = Math.min(1, Math.max(0, v('Movement', 30) / 100));
    this.lfoPhase += 0.02 * Math.pow(50, movement) * Math.PI * 2 * dt;
    if (v('CH1 Flow Show', 1) < 0.5) return;

    const diagonal = Math.hypot(width, height);
    const count = Math.min(kMaxStreaks, Math.round(v('CH1 Flow Density', 1) * frame.quality * kStreaksAtDensity1 * diagonal / kReferenceDiagonal / frame.dpr));
    const volume = v('Volume', 0) / 100;
    const muted = v('Mute', 0) >= 0.5;
    const presence = (0.3 + 0.7 * Math.sqrt(Math.max(0, volume))) * (muted ? 0.35 : 1);
    const brightness = v('CH1 Flow Brightness', 1) * presence;
    if (count === 0 || brightness <= 0) return;

    const cutoff = Math.min(1, Math.max(0, Math.log(v('Filter Cutoff', 2000) / 20) / Math.log(1000)));
    const resonance = v('Filter Resonance', 30) / 100;
    const detune = v('Detune', 30) / 100;
    const angle = (v('CH1 Flow Angle', 20) * Math.PI) / 180;
    const dirX = Math.cos(angle);
    const dirY = -Math.sin(angle);
    const acrossX = -dirY;
    const acrossY = dirX;
    const speed = v('CH1 Flow Speed', 1) * kSpeedPerSecond;
    const length = kStreakLength * v('CH1 Flow Streak', 1) * (0.6 + 0.8 * cutoff);
    const shape = this.shape;
    shape.undulate = v('CH1 Flow Undulate', 0) * kUndulateSpan;
    shape.turbulence = v('CH1 Flow Turbulence', 0) * kTurbulenceSpan;
    shape.waves = 1 + Math.log2(v('Root', 110) / 20) * 0.5;
    shape.time = time;
    const hue = v('CH1 Flow Hue', 210);
    this.placeLanes(v);
    const lineWidth = Math.max(0.5, v('CH1 Flow Width', 1) * 1.6 * frame.scale);
    const cx = width / 2;
    const cy = height / 2;
    const twinOffset = detune * 0.006;

    for (let i = 0; i < count; i++) {
      const s = this.streaks[i];
      s.u += speed * s.speed * dt;
      if (s.u > 1 + length) s.u -= 1 + 2 * length;
    }

    // Plain blending: adding light costs the software renderer twice as much, and strokes
    // that overlap only within a lane would look the same. Flat ends: round ones cost more
    // and do not show on lines this thin. Thin lines side by side: see lines.js.
    const lines = sideBySide(lineWidth, this.lines);
    ctx.lineCap = 'butt';
    ctx.lineWidth = lines.lineWidth;
    // One stroke per lane, detuned twins included: each stroke costs the area it spans,
    // and every lane spans the whole view.
    const twins = twinOffset > kTwinThreshold ? kTwinPair : kSingle;
    const alpha = Math.min(1, 0.35 * brightness * (0.55 + 0.45 * cutoff) * lines.light);
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (let lane = 0; lane < kLanes; lane++) {
      ctx.beginPath();
      for (let i = lane; i < count; i += kLanes) {
        const s = this.streaks[i];
        const tail = s.u - length * s.length;
        for (const twin of twins) {
          for (let copy = 0; copy < lines.copies; copy++) {
            const across = lines.first + copy * lines.step;
            for (let seg = 0; seg <= kSegments; seg++) {
              const u = tail + (s.u - tail) * (seg / kSegments);
              const along = (u - 0.5) * diagonal;
              const side = (this.sideways(s, u) + twin * twinOffset) * diagonal + across;
              const x = cx + dirX * along + acrossX * side;
              const y = cy + dirY * along + acrossY * side;
              if (x < minX) minX = x;
              if (x > maxX) maxX = x;
              if (y < minY) minY = y;
              if (y > maxY) maxY = y;
              if (seg === 0) ctx.moveTo(x, y);
              else ctx.lineTo(x, y);
            }
          }
        }
      }
      const laneHue = hue + lane * 14;
      ctx.strokeStyle = hsla(laneHue, 70, 40 + 30 * cutoff, alpha);
      ctx.stroke();
    }
    // The heads lie on the streaks and are no larger than the line is wide.
    frame.drawn.include(minX - lineWidth, minY - lineWidth, maxX + lineWidth, maxY + lineWidth);

    if (resonance > 0.05) {
      // The heads glow with the filter's resonance: one fill for all, as every drawing call
      // has a cost of its own.
      const dot = lineWidth * 1.4;
      ctx.beginPath();
      for (let i = 0; i < count; i++) {
        const s = this.streaks[i];
        const along = (s.u - 0.5) * diagonal;
        const side = this.sideways(s, s.u) * diagonal;
        ctx.rect(cx + dirX * along + acrossX * side - dot / 2, cy + dirY * along + acrossY * side - dot / 2, dot, dot);
      }
      ctx.fillStyle = hsla(hue, 90, 80, resonance * 0.6 * brightness);
      ctx.fill();
    }
  }
}
