// The granular voice: a mote of light for every grain the instrument reports, born at the
// grain's place in the stereo field and drifting away as it fades. While frames run long,
// only a share of the motes is drawn (the frame's quality).

const kMaxParticles = 320;
const kMaxSpawnPerReport = 6;
const kParticleLife = [1.2, 2.6];       // seconds, shortest and longest
const kPanReach = 0.4;                   // of the width, at spread 1
const kDriftPerSecond = 0.05;            // of the shorter side, at motion 1
const kParticleRadius = 7;               // pixels at size 1 on a 747-pixel-high view
const kSpriteSize = 64;
// Motes up to this many pixels across are drawn from a ready-made glow of their own size, at
// whole pixels: drawing a glow scaled costs a canvas several times as much, and a soft glow
// shows no difference.
const kMaxSizedSprite = 64;
const kQualityPeriod = 10;               // motes are thinned out in runs of this many

export class ParticleView {
  constructor() {
    this.x = new Float32Array(kMaxParticles);
    this.y = new Float32Array(kMaxParticles);
    this.vx = new Float32Array(kMaxParticles);
    this.vy = new Float32Array(kMaxParticles);
    this.age = new Float32Array(kMaxParticles);
    this.life = new Float32Array(kMaxParticles);
    this.next = 0;
    this.pendingSpawns = [];
    this.sprite = null;
    this.spriteHue = null;
    this.sized = [];
    this.seed = 12345;
  }

  random() {
    this.seed = (this.seed * 1664525 + 1013904223) >>> 0;
    return this.seed / 4294967296;
  }

  // A grain report: count grains started, the newest at pan (-1 left .. +1 right).
  addGrains(count, pan) {
    const n = Math.min(kMaxSpawnPerReport, Math.max(0, count | 0));
    if (n > 0 && Number.isFinite(pan)) this.pendingSpawns.push(n, Math.min(1, Math.max(-1, pan)));
  }

  // The glow of a mote in the hue, drawn once per hue; the glows of every size are made
  // from it again when the hue changes.
  spriteFor(hue) {
    const rounded = Math.round(hue);
    if (this.sprite && this.spriteHue === rounded) return this.sprite;
    const canvas = this.sprite || document.createElement('canvas');
    canvas.width = kSpriteSize;
    canvas.height = kSpriteSize;
    const c = canvas.getContext('2d');
    const half = kSpriteSize / 2;
    const glow = c.createRadialGradient(half, half, 0, half, half, half);
    glow.addColorStop(0, `hsl(${rounded} 100% 92% / 1)`);
    glow.addColorStop(0.18, `hsl(${rounded} 95% 70% / 0.75)`);
    glow.addColorStop(0.5, `hsl(${rounded} 90% 50% / 0.18)`);
    glow.addColorStop(1, `hsl(${rounded} 90% 40% / 0)`);
    c.clearRect(0, 0, kSpriteSize, kSpriteSize);
    c.fillStyle = glow;
    c.fillRect(0, 0, kSpriteSize, kSpriteSize);
    this.sprite = canvas;
    this.spriteHue = rounded;
    this.sized.length = 0;
    return canvas;
  }

  // The glow diameter pixels across, made when first asked for.
  sizedSprite(diameter) {
    let sprite = this.sized[diameter];
    if (!sprite) {
      sprite = document.createElement('canvas');
      sprite.width = diameter;
      sprite.height = diameter;
      sprite.getContext('2d').drawImage(this.sprite, 0, 0, diameter, diameter);
      this.sized[diameter] = sprite;
    }
    return sprite;
  }

  draw(frame) {
    const { ctx, width, height, dt } = frame;
    const v = frame.value;
    const shorter = Math.min(width, height);
    const spread = v('CH2 Spread', 1);
    const motion = v('CH2 Motion', 1);
    const stereo = v('Ch2 Stereo Spread', 60) / 100;

    for (let k = 0; k < this.pendingSpawns.length; k += 2) {
      const n = this.pendingSpawns[k];
      const pan = this.pendingSpawns[k + 1];
      for (let g = 0; g < n; g++) this.spawn(width, height, shorter, pan, spread, motion, stereo);
    }
    this.pendingSpawns.length = 0;

    for (let i = 0; i < kMaxParticles; i++) {
      if (this.age[i] >= this.life[i]) continue;
      this.age[i] += dt;
      this.x[i] += this.vx[i] * dt;
      this.y[i] += this.vy[i] * dt;
    }
    if (v('CH2 Show', 1) < 0.5) return;

    const brightness = v('CH2 Brightness', 1) * (v('Mute', 0) >= 0.5 ? 0.35 : 1);
    const hue = v('CH2 Hue', 32);
    ctx.globalCompositeOperation = 'lighter';

    const sprite = this.spriteFor(hue);
    const baseRadius = kParticleRadius * frame.scale * v('CH2 Size', 1);
    const shown = Math.round(frame.quality * kQualityPeriod);
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (let i = 0; i < kMaxParticles; i++) {
      if (this.age[i] >= this.life[i] || i % kQualityPeriod >= shown) continue;
      const f = this.age[i] / this.life[i];
      const alpha = Math.min(1, brightness * Math.pow(1 - f, 1.5) * Math.min(1, f * 12));
      if (alpha < 0.01) continue;
      const r = baseRadius * (0.6 + 1.2 * f);
      const diameter = Math.max(1, Math.round(2 * r));
      ctx.globalAlpha = alpha;
      if (diameter <= kMaxSizedSprite) {
        ctx.drawImage(this.sizedSprite(diameter), Math.round(this.x[i] - diameter / 2), Math.round(this.y[i] - diameter / 2));
      } else {
        ctx.drawImage(sprite, this.x[i] - r, this.y[i] - r, 2 * r, 2 * r);
      }
      minX = Math.min(minX, this.x[i] - r);
      minY = Math.min(minY, this.y[i] - r);
      maxX = Math.max(maxX, this.x[i] + r);
      maxY = Math.max(maxY, this.y[i] + r);
    }
    frame.drawn.include(minX, minY, maxX, maxY);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
  }

  spawn(width, height, shorter, pan, spread, motion, stereo) {
    const i = this.next;
    this.next = (this.next + 1) % kMaxParticles;
    const jitter = (this.random() - 0.5) * 0.06 * width;
    this.x[i] = width / 2 + pan * kPanReach * width * spread + jitter;
    this.y[i] = height / 2 + (this.random() + this.random() - 1) * 0.12 * height * spread;
    const heading = this.random() * Math.PI * 2;
    const speed = kDriftPerSecond * shorter * motion * (0.3 + this.random());
    this.vx[i] = Math.cos(heading) * speed + pan * stereo * speed;
    this.vy[i] = Math.sin(heading) * speed - 0.4 * speed;
    this.age[i] = 0;
    this.life[i] = kParticleLife[0] + (kParticleLife[1] - kParticleLife[0]) * this.random();
  }


}
