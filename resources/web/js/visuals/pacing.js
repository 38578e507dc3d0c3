// How often the views are drawn. Where the view paints the page in software (the program's
// web view says so on a machine without a GPU), every repainted pixel costs CPU twice, in the
// web process and in the program that shows its pixels, so the views are drawn at
// kSoftwareFrameRate: the rate at which the editor as a whole stays within about half a core
// at its usual size. Elsewhere they are drawn at every animation frame the browser gives.

export const kSoftwareFrameRate = 30;
// Half a frame of a 60 Hz clock: a frame that comes that much early is drawn rather than a
// whole frame late, so drawn frames keep an even rhythm (every other one of a 60 Hz clock).
const kEarlyMs = 1000 / 120;

// The time between drawn frames, in milliseconds; 0 draws every frame.
export function frameInterval(softwarePainting) {
  return softwarePainting ? 1000 / kSoftwareFrameRate : 0;
}

// Whether the animation frame at stamp is drawn, when the last one drawn came at lastDrawn
// (0: none yet).
export function frameDue(stamp, lastDrawn, interval) {
  return !lastDrawn || stamp - lastDrawn >= interval - kEarlyMs;
}
