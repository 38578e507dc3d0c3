// Decodes every display message as the page does, into the same reused buffers, and draws
// nothing: what is left of a frame's cost once the drawing is gone.
import {
  MsgTag, CtrlTag, kScopeFrames, kScopeBytes, kSpectrumBins, kSpectrumFrameBytes,
  base64DecodeInto, base64DecodedLength, base64ToBytes, decodeGrainReport, decodeScopeInto, decodeSpectrumInto,
} from '../../resources/web/js/protocol.js';

const scratch = new Uint8Array(Math.max(kScopeBytes, kSpectrumFrameBytes));
const left = new Float32Array(kScopeFrames);
const right = new Float32Array(kScopeFrames);
const magnitudes = new Float32Array(kSpectrumBins);
const phases = new Float32Array(kSpectrumBins);
let decoded = 0;

function payload(text) {
  if (base64DecodedLength(text) > scratch.length) return null;
  return scratch.subarray(0, base64DecodeInto(text, scratch));
}

window.OndavelBridge.attach((name, args) => {
  if (name === 'SAMFD' && Number(args[0]) === MsgTag.Scope) {
    const bytes = payload(String(args[2]));
    if (bytes && decodeScopeInto(bytes, left, right)) decoded++;
  } else if (name === 'SAMFD' && Number(args[0]) === MsgTag.GrainReport) {
    if (decodeGrainReport(base64ToBytes(String(args[2])))) decoded++;
  } else if (name === 'SCMFD' && Number(args[0]) === CtrlTag.Spectrum) {
    const bytes = payload(String(args[3]));
    if (bytes && decodeSpectrumInto(bytes, magnitudes, phases)) decoded++;
  }
});
window.OndavelPage = { decoded: () => decoded };
