// The page's protocol module: base64, the decoders of every payload the instrument sends,
// the messages the page posts, and its copy of the protocol numbers against the instrument's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as protocol from '../../resources/web/js/protocol.js';
import { kProtocolHeader } from './support/paths.mjs';
import { b64, scopePayload, spectrumPayload, grainReportPayload, kScopeFrames, kSpectrumBins } from './support/payloads.mjs';

const { MsgTag, CtrlTag } = protocol;

test('base64 agrees with the standard encoding for every tail length', () => {
  for (const length of [0, 1, 2, 3, 4, 5, 255, 4108]) {
    const bytes = Buffer.from(Array.from({ length }, (_, i) => (i * 151 + 7) & 0xff));
    const text = bytes.toString('base64');
    assert.equal(protocol.bytesToBase64(new Uint8Array(bytes)), text, `encode ${length}`);
    // Piece by piece into one buffer of codes: pieces of whole groups, the last one any length.
    const codes = new Uint8Array(protocol.base64EncodedLength(length));
    let written = 0;
    for (let offset = 0; offset < length; offset += 6) written = protocol.base64EncodeInto(bytes.subarray(offset, offset + 6), codes, written);
    assert.equal(written, text.length, `pieces ${length}`);
    assert.equal(protocol.asciiText(codes), text, `pieces ${length}`);
    assert.deepEqual(Buffer.from(protocol.base64ToBytes(text)), bytes, `decode ${length}`);
    assert.equal(protocol.base64DecodedLength(text), length);
  }
});

test('decoding into a reused buffer never writes past it', () => {
  const target = new Uint8Array(4);
  const written = protocol.base64DecodeInto(Buffer.from('abcdefgh').toString('base64'), target);
  assert.equal(written, 4);
  assert.deepEqual(Buffer.from(target).toString(), 'abcd');
});

test('a grain report gives its count and pan', () => {
  assert.deepEqual(protocol.decodeGrainReport(new Uint8Array(grainReportPayload(3, -0.5))), { count: 3, pan: -0.5 });
  assert.equal(protocol.decodeGrainReport(new Uint8Array(7)), null);
});

test('a scope message gives 1600 left values then 1600 right values', () => {
  const payload = scopePayload(2);
  const left = new Float32Array(kScopeFrames);
  const right = new Float32Array(kScopeFrames);
  assert.ok(protocol.decodeScopeInto(protocol.base64ToBytes(b64(payload)), left, right));
  for (const i of [0, 1, 799, 1599]) {
    assert.equal(left[i], payload.readFloatLE(i * 4));
    assert.equal(right[i], payload.readFloatLE((kScopeFrames + i) * 4));
  }
  assert.equal(protocol.decodeScopeInto(new Uint8Array(protocol.kScopeBytes - 1), left, right), false);
});

test('a spectrum frame gives its control tag, magnitudes and phases', () => {
  const payload = spectrumPayload(4);
  const magnitudes = new Float32Array(kSpectrumBins);
  const phases = new Float32Array(kSpectrumBins);
  const header = protocol.decodeSpectrumInto(new Uint8Array(payload), magnitudes, phases);
  assert.deepEqual(header, { ctrlTag: CtrlTag.Spectrum, channelOffset: 0 });
  for (const k of [0, 6, 511]) {
    assert.equal(magnitudes[k], payload.readFloatLE(12 + k * 4));
    assert.equal(phases[k], payload.readFloatLE(12 + (kSpectrumBins + k) * 4));
  }
  const twoChannels = Buffer.from(payload);
  twoChannels.writeInt32LE(2, 4);
  assert.equal(protocol.decodeSpectrumInto(new Uint8Array(twoChannels), magnitudes, phases), null);
  assert.equal(protocol.decodeSpectrumInto(new Uint8Array(4107), magnitudes, phases), null);
});

test('sample loaded, sample name and restored state payloads', () => {
  const { SampleAnswer } = protocol;
  const cases = [
    ['loaded', [1], SampleAnswer.Loaded],
    ['failed', [0], SampleAnswer.Failed],
    ['loading', [2], SampleAnswer.Loading],
    ['missing', [3], SampleAnswer.Missing],
    ['none', [4], SampleAnswer.None],
    ['unknown', [5], null],
    ['empty', [], null],
  ];
  for (const [what, bytes, answer] of cases) {
    assert.equal(protocol.decodeSampleLoaded(protocol.base64ToBytes(b64(bytes))), answer, what);
  }
  const name = 'Glas – Ström.wav';
  assert.equal(protocol.decodeText(protocol.base64ToBytes(b64(Buffer.from(name)))), name);
  const state = '{"v":1,"smp":"ö"}';
  assert.equal(protocol.decodeText(protocol.base64ToBytes(b64(Buffer.from(state)))), state);
});

test('the parameter description is read from its JSON text, anything else is refused', () => {
  assert.equal(protocol.parseParamDescription('{"id":"params","params":[{"id":0}]}').length, 1);
  for (const text of ['', 'not json', '{"id":"other","params":[]}', '{"id":"params"}', 'null']) {
    assert.equal(protocol.parseParamDescription(text), null, text);
  }
});

test('posted messages carry the kit\'s keys', () => {
  assert.deepEqual(protocol.arbitraryMessage(MsgTag.BrowseSample), { msg: 'SAMFUI', msgTag: 3, ctrlTag: -1 });
  assert.deepEqual(protocol.arbitraryMessage(MsgTag.UIState, new Uint8Array([104, 105])), { msg: 'SAMFUI', msgTag: 5, ctrlTag: -1, data: 'aGk=' });
  assert.deepEqual(protocol.beginGestureMessage(9), { msg: 'BPCFUI', paramIdx: 9 });
  assert.deepEqual(protocol.paramValueMessage(9, 0.25), { msg: 'SPVFUI', paramIdx: 9, value: 0.25 });
  assert.deepEqual(protocol.endGestureMessage(9), { msg: 'EPCFUI', paramIdx: 9 });
});

// Reads the instrument's enumerators and integer constants, evaluating the simple products
// the header writes in terms of earlier constants.
function readHeaderConstants(text) {
  const values = {};
  const evaluate = (expression) => {
    const substituted = expression.replace(/\bk\w+\b/g, (name) => {
      assert.ok(name in values, `unknown constant ${name}`);
      return `(${values[name]})`;
    });
    assert.match(substituted, /^[\d\s()+\-*/]+$/);
    return Function(`return (${substituted});`)();
  };
  for (const [, name, expression] of text.matchAll(/^\s*(k\w+)\s*=\s*([^,;\n/]+)[,\n]/gm)) values[name] = evaluate(expression);
  for (const [, name, expression] of text.matchAll(/constexpr\s+int\s+(k\w+)\s*=\s*([^;]+);/g)) values[name] = evaluate(expression);
  return values;
}

test('the page\'s tags and payload sizes equal the instrument\'s', () => {
  const header = readHeaderConstants(readFileSync(kProtocolHeader, 'utf8'));
  const expected = {};
  for (const [name, value] of Object.entries(header)) {
    if (name.startsWith('kMsgTag')) expected[`MsgTag.${name.slice('kMsgTag'.length)}`] = value;
    else if (name.startsWith('kCtrlTag')) expected[`CtrlTag.${name.slice('kCtrlTag'.length)}`] = value;
    else if (name.startsWith('kSampleAnswer')) expected[`SampleAnswer.${name.slice('kSampleAnswer'.length)}`] = value;
    else expected[name] = value;
  }
  for (const key of ['MsgTag.SampleData', 'MsgTag.Scope', 'MsgTag.OpenWebPage', 'MsgTag.ParamDescription', 'SampleAnswer.None', 'CtrlTag.Spectrum', 'kScopeBytes', 'kSpectrumFrameBytes']) {
    assert.ok(key in expected, `the header defines ${key}`);
  }
  const page = {};
  for (const key of Object.keys(expected)) {
    const [group, member] = key.split('.');
    page[key] = member ? protocol[group][member] : protocol[group];
  }
  assert.deepEqual(page, expected);
  assert.equal(Object.keys(MsgTag).length, Object.keys(expected).filter((k) => k.startsWith('MsgTag.')).length, 'the page knows no tag the instrument lacks');
  assert.equal(Object.keys(protocol.SampleAnswer).length, Object.keys(expected).filter((k) => k.startsWith('SampleAnswer.')).length, 'the page knows no answer the instrument lacks');
});
