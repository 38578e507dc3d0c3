// The page's half of the instrument protocol: message tags, payload sizes, base64, the
// decoders of what the instrument sends and the builders of what the page posts.
// Pure functions over strings and typed arrays, so Node can test them without a browser.

export const MsgTag = Object.freeze({
  ParamDescription: -1,
  SampleData: 0,
  SampleLoaded: 1,
  GrainReport: 2,
  BrowseSample: 3,
  SampleName: 4,
  UIState: 5,
  RestoredUIState: 6,
  SaveProject: 7,
  OpenProject: 8,
  Scope: 9,
  OpenWebPage: 14,
});

// The byte of a SampleLoaded message: what became of a load, or the state of the sample as
// the instrument has it. A SampleName message with the file's name follows whenever the
// instrument knows it (a file it read by path, not one the page sent).
export const SampleAnswer = Object.freeze({
  Failed: 0,
  Loaded: 1,
  Loading: 2,
  Missing: 3,
  None: 4,
});

export const CtrlTag = Object.freeze({ Spectrum: 0 });

export const kSampleLoadedBytes = 1;
export const kGrainReportBytes = 8;
export const kScopeFrames = 1600;
export const kScopeBytes = 2 * kScopeFrames * 4;
export const kSpectrumBins = 512;
export const kSpectrumHeaderBytes = 12;
export const kSpectrumFrameBytes = kSpectrumHeaderBytes + 2 * kSpectrumBins * 4;

// Base64 of RFC 4648, standard alphabet. The decoder writes into a caller's buffer so the
// 50 Hz display messages reuse one allocation.
const kAlphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const kDecodeTable = (() => {
  const table = new Int16Array(128).fill(-1);
  for (let i = 0; i < kAlphabet.length; i++) table[kAlphabet.charCodeAt(i)] = i;
  return table;
})();

export function base64DecodedLength(text) {
  let n = text.length;
  while (n > 0 && text.charCodeAt(n - 1) === 61 /* '=' */) n--;
  return Math.floor((n * 3) / 4);
}

// Decodes into target (a Uint8Array at least base64DecodedLength(text) long); returns the
// number of bytes written. Characters outside the alphabet end the data.
export function base64DecodeInto(text, target) {
  let bits = 0;
  let count = 0;
  let out = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    const v = c < 128 ? kDecodeTable[c] : -1;
    if (v < 0) break;
    bits = ((bits << 6) | v) & 0xffffff;
    count += 6;
    if (count >= 8) {
      count -= 8;
      if (out >= target.length) return out;
      target[out++] = (bits >> count) & 0xff;
    }
  }
  return out;
}

export function base64ToBytes(text) {
  const bytes = new Uint8Array(base64DecodedLength(text));
  const n = base64DecodeInto(text, bytes);
  return n === bytes.length ? bytes : bytes.subarray(0, n);
}

// Writes the base64 text of bytes as ASCII codes into target at offset and returns the
// offset after it; bytes must be whole 3-byte groups unless they are the last of the data.
// A file of hundreds of megabytes is encoded piece by piece into reused buffers this way,
// a few large texts instead of thousands of small ones.
const kAlphabetCodes = Uint8Array.from(kAlphabet, (c) => c.charCodeAt(0));

export function base64EncodeInto(bytes, target, offset) {
  let out = offset;
  const whole = bytes.length - (bytes.length % 3);
  for (let i = 0; i < whole; i += 3) {
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    target[out] = kAlphabetCodes[v >> 18];
    target[out + 1] = kAlphabetCodes[(v >> 12) & 63];
    target[out + 2] = kAlphabetCodes[(v >> 6) & 63];
    target[out + 3] = kAlphabetCodes[v & 63];
    out += 4;
  }
  if (whole < bytes.length) {
    const two = bytes.length - whole === 2;
    const v = (bytes[whole] << 16) | (two ? bytes[whole + 1] << 8 : 0);
    target[out] = kAlphabetCodes[v >> 18];
    target[out + 1] = kAlphabetCodes[(v >> 12) & 63];
    target[out + 2] = two ? kAlphabetCodes[(v >> 6) & 63] : 61 /* '=' */;
    target[out + 3] = 61;
    out += 4;
  }
  return out;
}

export const base64EncodedLength = (byteCount) => 4 * Math.ceil(byteCount / 3);

// ASCII codes to text; every base64 code is ASCII, which this decoder maps unchanged.
const asciiDecoder = new TextDecoder('ascii');
export const asciiText = (codes) => asciiDecoder.decode(codes);

export function bytesToBase64(bytes) {
  const codes = new Uint8Array(base64EncodedLength(bytes.length));
  return asciiText(codes.subarray(0, base64EncodeInto(bytes, codes, 0)));
}

const utf8Decoder = new TextDecoder('utf-8');

// ---- Payloads from the instrument ----

// The SampleAnswer of a SampleLoaded payload; null for a payload without one.
export function decodeSampleLoaded(bytes) {
  return bytes.length >= kSampleLoadedBytes && bytes[0] <= SampleAnswer.None ? bytes[0] : null;
}

export function decodeGrainReport(bytes) {
  if (bytes.length < kGrainReportBytes) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, kGrainReportBytes);
  return { count: view.getInt32(0, true), pan: view.getFloat32(4, true) };
}

// Copies the two scope channels out of a payload into left and right (Float32Array of
// kScopeFrames each); false when the payload is short.
export function decodeScopeInto(bytes, left, right) {
  if (bytes.length < kScopeBytes) return false;
  const view = new DataView(bytes.buffer, bytes.byteOffset, kScopeBytes);
  const rightOffset = kScopeFrames * 4;
  for (let i = 0; i < kScopeFrames; i++) {
    left[i] = view.getFloat32(i * 4, true);
    right[i] = view.getFloat32(rightOffset + i * 4, true);
  }
  return true;
}

// Reads a spectrum frame: its control tag, and its magnitudes and phases copied into the
// given arrays (kSpectrumBins each). Null when the payload is short or not one channel.
export function decodeSpectrumInto(bytes, magnitudes, phases) {
  if (bytes.length < kSpectrumFrameBytes) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, kSpectrumFrameBytes);
  const ctrlTag = view.getInt32(0, true);
  const channels = view.getInt32(4, true);
  if (channels !== 1) return null;
  const phaseOffset = kSpectrumHeaderBytes + kSpectrumBins * 4;
  for (let k = 0; k < kSpectrumBins; k++) {
    magnitudes[k] = view.getFloat32(kSpectrumHeaderBytes + k * 4, true);
    phases[k] = view.getFloat32(phaseOffset + k * 4, true);
  }
  return { ctrlTag, channelOffset: view.getInt32(8, true) };
}

export function decodeText(bytes) {
  return utf8Decoder.decode(bytes);
}

// The description arrives as JSON text {"id":"params","params":[...]}; null when it is not one.
export function parseParamDescription(jsonText) {
  let doc;
  try {
    doc = JSON.parse(jsonText);
  } catch (error) {
    if (error instanceof SyntaxError) return null;
    throw error;
  }
  if (!doc || doc.id !== 'params' || !Array.isArray(doc.params)) return null;
  return doc.params;
}

// ---- Messages to the instrument ----

export function arbitraryMessage(msgTag, bytes) {
  return arbitraryTextMessage(msgTag, bytes && bytes.length > 0 ? bytesToBase64(bytes) : '');
}

// The same with a payload already in base64 (a large file, encoded piece by piece).
export function arbitraryTextMessage(msgTag, base64Text) {
  const message = { msg: 'SAMFUI', msgTag, ctrlTag: -1 };
  if (base64Text) message.data = base64Text;
  return message;
}

export function beginGestureMessage(paramIdx) {
  return { msg: 'BPCFUI', paramIdx };
}

export function paramValueMessage(paramIdx, value) {
  return { msg: 'SPVFUI', paramIdx, value };
}

export function endGestureMessage(paramIdx) {
  return { msg: 'EPCFUI', paramIdx };
}
