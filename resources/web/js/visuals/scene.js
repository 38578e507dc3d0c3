// The drawing loop. Where nothing composites the page's layers, every frame repaints the box
// around all that changed in it, with everything above and below, so the loop keeps that box
// small:
// - the backdrop is drawn small and stretched once onto a canvas of the window's full pixel
//   size (stretching blurs it into soft light; a browser stretching it with every frame
//   costs more than all the views), again only when its settings, the window or the music's
//   loudness change, and every few seconds for its slow drift;
// - the views draw on a canvas between the top bar and the sound dock, so neither is painted
//   again every frame; the canvas keeps a fading trace of earlier frames, so moving light
//   leaves trails, and its edges fade out towards the bar and the dock;
// - the fading covers only the box where light was drawn within the time a trail lasts;
//   what lies outside it is cleared once, so hidden or quiet views cost nothing;
// - sizes come from a ResizeObserver, never from layout reads during a frame;
// - frames are drawn at the rate pacing.js chooses: fewer where the view paints in software;
// - a governor lowers the views' density while frames run long, and raises it again.
// Views draw in window coordinates and add what they drew to the frame's box; the canvas
// shows the band of the window it covers, and ends at the visual settings while they are
// open, so that panel is not painted again with every frame either.

import { drawBackground, fadeTrails, fadeEdges, kBackgroundSettings } from './background.js';
import { SpectrumView } from './spectrum.js';
import { FlowView } from './flow.js';
import { ParticleView } from './particles.js';
import { ScopeView } from './scope.js';
import { Box, clearOutside } from './box.js';
import { frameDue, frameInterval } from './pacing.js';

const kBackgroundScale = 1 / 8;      // background canvas pixels per CSS pixel
// A new backdrop repaints the whole window, dock included: it follows its slow drift every
// few seconds, and the music's loudness when that has changed enough to see, at most twice
// a second.
const kBackgroundDriftSeconds = 5;
const kBackgroundEnergySeconds = 0.5;
const kBackgroundEnergyStep = 0.04;
const kFrameRingSize = 512;
const kMaxFrameSeconds = 0.1;        // a stalled tab does not make things jump ahead
// Fading the whole canvas costs as much as all the views together: where every animation
// frame is drawn, every other one fades by the time of two, which looks the same; paced
// frames each fade.
const kFadeEveryFrames = 2;
const kReferenceHeight = 747;        // sizes in the views are set for a view this high
const kEdgeFadeCssPixels = 28;
const kDrawnMargin = 2;              // pixels around a view's box for antialiasing
// A trail has gone when a share kTrailGone of its light is left; that takes at least
// kMinTrailSeconds and is never awaited longer than kMaxTrailSeconds.
const kTrailGone = 1 / 256;
const kMinTrailSeconds = 0.1;
const kMaxTrailSeconds = 10;
// The governor: intervals between drawn frames are smoothed over about kIntervalSmoothing
// frames; density falls by kQualityStep while they stay above kSlowFrames times the paced
// interval (that of 60 frames a second when every frame is drawn) and rises again below
// kFastFrames times it.
const kIntervalSmoothing = 20;
const kDisplayFrameMs = 1000 / 60;
const kSlowFrames = 1.44;
const kFastFrames = 1.14;
const kQualityStep = 0.02;
const kMinQuality = 0.5;

export class Scene {
  constructor(backCanvas, mainCanvas, scopeCanvas) {
    this.back = backCanvas;
    this.main = mainCanvas;
    this.backContext = backCanvas.getContext('2d', { alpha: false });
    this.glow = document.createElement('canvas');
    this.glowContext = this.glow.getContext('2d', { alpha: false });
    this.context = mainCanvas.getContext('2d');
    this.values = new Map();
    this.spectrum = new SpectrumView();
    this.flow = new FlowView();
    this.particles = new ParticleView();
    this.scope = new ScopeView(scopeCanvas);
    this.time = 0;
    this.lastStamp = 0;
    this.frameTimes = new Float32Array(kFrameRingSize);
    this.frameStamps = new Float64Array(kFrameRingSize);
    this.frameCount = 0;
    this.pacedInterval = frameInterval(window.kitSoftwarePainting === true);
    this.fadeEvery = this.pacedInterval > 0 ? 1 : kFadeEveryFrames;
    this.sinceFade = 0;
    this.sinceBackground = 0;
    this.backgroundStale = true;
    this.backgroundEnergy = 0;
    this.interval = Math.max(this.pacedInterval, kDisplayFrameMs);
    // Where the canvas may hold light, and what was drawn since the current span of a trail's
    // lifetime began: when the span ends, what lies only in the first has faded away.
    this.lit = new Box();
    this.recent = new Box();
    this.spanTime = 0;
    // CSS sizes as last observed, and the device-pixel sizes the canvases were fitted to.
    this.observed = { width: 0, height: 0, canvasTop: 0, canvasWidth: 0, canvasHeight: 0 };
    this.size = { width: 0, height: 0, canvasTop: 0, canvasWidth: 0, canvasHeight: 0, dpr: 0 };
    this.frame = (stamp) => this.draw(stamp);
    // What the views get each frame; one object, refilled, so drawing makes no garbage.
    this.frameInfo = { ctx: this.context, width: 0, height: 0, scale: 1, dpr: 1, dt: 0, time: 0, quality: 1, drawn: new Box(), value: (name, fallback) => this.value(name, fallback) };
  }

  // Plain values of parameters by name; the views read what they need.
  setValue(name, plain) {
    if (kBackgroundSettings.has(name) && this.values.get(name) !== plain) this.backgroundStale = true;
    this.values.set(name, plain);
  }

  value(name, fallback) {
    const v = this.values.get(name);
    return v === undefined ? fallback : v;
  }

  start() {
    const observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const { width, height } = entry.contentRect;
        if (entry.target === this.back) {
          this.observed.width = width;
          this.observed.height = height;
        } else {
          this.observed.canvasWidth = width;
          this.observed.canvasHeight = height;
        }
      }
      // Layout is done when observers run: reading a position here forces nothing.
      this.observed.canvasTop = this.main.offsetTop;
    });
    observer.observe(this.back);
    observer.observe(this.main);
    requestAnimationFrame(this.frame);
  }

  fit() {
    const dpr = window.devicePixelRatio || 1;
    const o = this.observed;
    const s = this.size;
    if (o.width === s.width && o.height === s.height && o.canvasTop === s.canvasTop && o.canvasWidth === s.canvasWidth
      && o.canvasHeight === s.canvasHeight && dpr === s.dpr) return false;
    Object.assign(s, o);
    s.dpr = dpr;
    this.main.width = Math.max(1, Math.round(o.canvasWidth * dpr));
    this.main.height = Math.max(1, Math.round(o.canvasHeight * dpr));
    this.back.width = Math.max(1, Math.round(o.width * dpr));
    this.back.height = Math.max(1, Math.round(o.height * dpr));
    this.glow.width = Math.max(1, Math.ceil(o.width * kBackgroundScale));
    this.glow.height = Math.max(1, Math.ceil(o.height * kBackgroundScale));
    // A canvas given a new size is blank.
    this.lit.clear();
    this.recent.clear();
    this.spanTime = 0;
    return true;
  }

  // Lowers the density while frames run long and raises it again once they are quick.
  govern(stamp) {
    if (this.lastStamp) this.interval += (stamp - this.lastStamp - this.interval) / kIntervalSmoothing;
    const frame = this.frameInfo;
    const paced = Math.max(this.pacedInterval, kDisplayFrameMs);
    if (this.interval > kSlowFrames * paced) frame.quality = Math.max(kMinQuality, frame.quality - kQualityStep);
    else if (this.interval < kFastFrames * paced) frame.quality = Math.min(1, frame.quality + kQualityStep);
  }

  draw(stamp) {
    requestAnimationFrame(this.frame);
    if (!frameDue(stamp, this.lastStamp, this.pacedInterval)) return;
    const begin = performance.now();
    const dt = this.lastStamp ? Math.min(kMaxFrameSeconds, (stamp - this.lastStamp) / 1000) : 0;
    this.govern(stamp);
    this.lastStamp = stamp;
    this.time += dt;
    const resized = this.fit();
    const frame = this.frameInfo;
    const dpr = this.size.dpr;
    frame.width = Math.round(this.size.width * dpr);
    frame.height = Math.round(this.size.height * dpr);
    frame.scale = Math.min(frame.width, frame.height) / kReferenceHeight;
    frame.dpr = dpr;
    frame.dt = dt;
    frame.time = this.time;
    this.sinceBackground += dt;
    const energy = this.spectrum.energy;
    const louder = Math.abs(energy - this.backgroundEnergy) > kBackgroundEnergyStep && this.sinceBackground >= kBackgroundEnergySeconds;
    if (resized || this.backgroundStale || louder || this.sinceBackground >= kBackgroundDriftSeconds) {
      drawBackground(this.glowContext, this.glow.width, this.glow.height, frame, energy);
      this.backgroundEnergy = energy;
      this.backContext.drawImage(this.glow, 0, 0, this.back.width, this.back.height);
      this.backgroundStale = false;
      this.sinceBackground = 0;
    }
    const ctx = this.context;
    const top = Math.round(this.size.canvasTop * dpr);
    const bottom = top + this.main.height;
    const lit = this.lit;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    this.sinceFade += dt;
    if (this.frameCount % this.fadeEvery === 0) {
      if (!lit.empty) fadeTrails(frame, lit, this.frameCount / this.fadeEvery, this.sinceFade);
      this.sinceFade = 0;
    }
    const drawn = frame.drawn;
    drawn.clear();
    ctx.setTransform(1, 0, 0, 1, 0, -top);
    this.flow.draw(frame);
    this.spectrum.draw(frame);
    this.particles.draw(frame);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    drawn.y0 -= top;
    drawn.y1 -= top;
    drawn.fit(kDrawnMargin, this.main.width, this.main.height);
    this.recent.add(drawn);
    lit.add(drawn);
    this.spanTime += dt;
    if (this.spanTime >= this.trailSeconds()) {
      clearOutside(ctx, lit, this.recent);
      lit.copy(this.recent);
      this.recent.clear();
      this.spanTime = 0;
    }
    if (!lit.empty) fadeEdges(ctx, lit, this.main.height, kEdgeFadeCssPixels * dpr, top > 0, bottom < frame.height);
    this.scope.draw(frame, top, bottom);
    this.frameTimes[this.frameCount % kFrameRingSize] = performance.now() - begin;
    this.frameStamps[this.frameCount % kFrameRingSize] = stamp;
    this.frameCount++;
  }

  // How long a trail lasts at the fade setting, which takes its share of the light away in
  // each sixtieth of a second.
  trailSeconds() {
    const fade = this.value('Background Fade', 0.46);
    if (!(fade > 0)) return kMaxTrailSeconds;
    if (fade >= 1) return kMinTrailSeconds;
    const seconds = Math.log(kTrailGone) / (60 * Math.log(1 - fade));
    return Math.min(kMaxTrailSeconds, Math.max(kMinTrailSeconds, seconds));
  }

  // The work times of the most recent frames, in milliseconds.
  recentFrameTimes() {
    const n = Math.min(this.frameCount, kFrameRingSize);
    return Array.from(this.frameTimes.subarray(0, n));
  }

  // The animation frame times of the most recent frames drawn, oldest first.
  recentFrameStamps() {
    const n = Math.min(this.frameCount, kFrameRingSize);
    const first = this.frameCount - n;
    return Array.from({ length: n }, (_, i) => this.frameStamps[(first + i) % kFrameRingSize]);
  }
}
