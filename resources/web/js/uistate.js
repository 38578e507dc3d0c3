// The page's own state, kept by the instrument with its projects: which panels are open and
// the name of the sample shown. It travels as compact JSON text with short keys.

export const kUIStateVersion = 1;
const kMaxSampleNameLength = 256;

export function defaultUIState() {
  return { visualsOpen: false, controlsOpen: true, sampleName: '' };
}

export function encodeUIState(state) {
  return JSON.stringify({
    v: kUIStateVersion,
    vis: state.visualsOpen ? 1 : 0,
    ctl: state.controlsOpen ? 1 : 0,
    smp: state.sampleName.slice(0, kMaxSampleNameLength),
  });
}

// Reads a restored state text; fields that are missing or of the wrong kind keep their
// defaults. Null when the text is not a state this page wrote.
export function decodeUIState(text) {
  let doc;
  try {
    doc = JSON.parse(text);
  } catch (error) {
    if (error instanceof SyntaxError) return null;
    throw error;
  }
  if (!doc || typeof doc !== 'object' || doc.v !== kUIStateVersion) return null;
  const state = defaultUIState();
  if (doc.vis === 0 || doc.vis === 1) state.visualsOpen = doc.vis === 1;
  if (doc.ctl === 0 || doc.ctl === 1) state.controlsOpen = doc.ctl === 1;
  if (typeof doc.smp === 'string') state.sampleName = doc.smp.slice(0, kMaxSampleNameLength);
  return state;
}
