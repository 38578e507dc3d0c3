// A rectangle that grows to hold what is drawn, in canvas pixels; empty until something is
// added. Where nothing composites the page, the window repaints the box around everything a
// canvas changed in a frame, so the drawing keeps track of where its light is.

export class Box {
  constructor() {
    this.clear();
  }

  clear() {
    this.x0 = Infinity;
    this.y0 = Infinity;
    this.x1 = -Infinity;
    this.y1 = -Infinity;
  }

  get empty() {
    return !(this.x1 > this.x0 && this.y1 > this.y0);
  }

  include(x0, y0, x1, y1) {
    if (x0 < this.x0) this.x0 = x0;
    if (y0 < this.y0) this.y0 = y0;
    if (x1 > this.x1) this.x1 = x1;
    if (y1 > this.y1) this.y1 = y1;
  }

  add(box) {
    if (!box.empty) this.include(box.x0, box.y0, box.x1, box.y1);
  }

  copy(box) {
    this.x0 = box.x0;
    this.y0 = box.y0;
    this.x1 = box.x1;
    this.y1 = box.y1;
  }

  // Grows by margin on every side, rounds out to whole pixels and keeps within 0..width,
  // 0..height; empty when nothing is left.
  fit(margin, width, height) {
    if (this.empty) return;
    this.x0 = Math.max(0, Math.floor(this.x0 - margin));
    this.y0 = Math.max(0, Math.floor(this.y0 - margin));
    this.x1 = Math.min(width, Math.ceil(this.x1 + margin));
    this.y1 = Math.min(height, Math.ceil(this.y1 + margin));
    if (this.empty) this.clear();
  }
}

// Clears what lies in outer but not in inner, as at most four rectangles.
export function clearOutside(ctx, outer, inner) {
  if (outer.empty) return;
  if (inner.empty || inner.x0 >= outer.x1 || inner.x1 <= outer.x0 || inner.y0 >= outer.y1 || inner.y1 <= outer.y0) {
    ctx.clearRect(outer.x0, outer.y0, outer.x1 - outer.x0, outer.y1 - outer.y0);
    return;
  }
  const top = Math.max(outer.y0, inner.y0);
  const bottom = Math.min(outer.y1, inner.y1);
  if (top > outer.y0) ctx.clearRect(outer.x0, outer.y0, outer.x1 - outer.x0, top - outer.y0);
  if (bottom < outer.y1) ctx.clearRect(outer.x0, bottom, outer.x1 - outer.x0, outer.y1 - bottom);
  if (inner.x0 > outer.x0) ctx.clearRect(outer.x0, top, inner.x0 - outer.x0, bottom - top);
  if (inner.x1 < outer.x1) ctx.clearRect(inner.x1, top, outer.x1 - inner.x1, bottom - top);
}
