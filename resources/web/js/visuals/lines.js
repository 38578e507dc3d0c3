// A 2D canvas strokes a line no wider than a pixel on a fast path of its own, its light scaled
// by the width; a wider line is filled as an outline, at several times the cost. So a wide line
// is drawn as thin lines side by side instead: as many as it is pixels wide, spread over its
// width, each with its share of the light. Side by side they look like the wide line.

// Fills out with the thin lines that stand for a line width pixels wide: copies lines of
// lineWidth, the first offset by first pixels across the line and each next one by step more,
// their alpha multiplied by light.
export function sideBySide(width, out) {
  const copies = Math.max(1, Math.round(width));
  out.copies = copies;
  out.lineWidth = Math.min(1, width);
  out.step = copies > 1 ? (width - 1) / (copies - 1) : 0;
  out.first = (-out.step * (copies - 1)) / 2;
  out.light = width / (copies * out.lineWidth);
  return out;
}

export const newLines = () => ({ copies: 1, lineWidth: 1, step: 0, first: 0, light: 1 });
