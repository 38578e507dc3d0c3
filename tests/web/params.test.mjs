// The parameter model and the page's own state: conversions for both shapes, value texts,
// grouping by name, and the state text the instrument keeps for the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildParams, Param } from '../../resources/web/js/params.js';
import { readFileSync } from 'node:fs';
import { Section, kChordSemitones } from '../../resources/web/js/paramNames.js';
import { encodeUIState, decodeUIState, defaultUIState } from '../../resources/web/js/uistate.js';
import { description } from './support/payloads.mjs';
import { kWordsFixture } from './support/paths.mjs';

const params = buildParams(description());
const byName = (name) => params.find((p) => p.name === name);
const close = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-9 * Math.max(1, Math.abs(expected)), `${what}: ${actual} vs ${expected}`);

test('normalised and plain values convert both ways for both shapes', () => {
  const cases = [
    // name, plain, normalised
    ['Volume', 0, 0],
    ['Volume', 30, 0.3],
    ['Ch2 Pitch', 0, 0.5],
    ['Ch2 Pitch', -100, 0],
    ['Root', 20, 0],
    ['Root', 2000, 1],
    ['Root', 200, 0.5],                          // exponential: the geometric middle
    ['Filter Cutoff', 2000, 2 / 3],
    ['Ch2 Density', Math.sqrt(0.2 * 120), 0.5],
    ['Ch2 Dbl Time', 150, 1],
    ['CH1 Flow Angle', 0, 0.5],
  ];
  for (const [name, plain, normalized] of cases) {
    const p = byName(name);
    close(p.toNormalized(plain), normalized, `${name} ${plain} to normalised`);
    close(p.fromNormalized(normalized), plain, `${name} ${normalized} to plain`);
  }
  const root = byName('Root');
  assert.equal(root.toNormalized(5), 0, 'below the range clamps');
  assert.equal(root.fromNormalized(1.5), 2000, 'above 1 clamps');
});

test('stepped parameters land on whole values', () => {
  const chord = byName('Chord');
  assert.equal(chord.fromNormalized(0.6), 2);
  assert.equal(chord.snapNormalized(0.6), 0.5);
  assert.equal(chord.stepCount, 4);
  assert.equal(byName('Inversion').stepCount, 3);
  assert.equal(byName('Mute').snapNormalized(0.7), 1);
});

test('values read in their units and texts', () => {
  const cases = [
    ['Volume', 30, '30%'],
    ['Root', 110, '110 Hz'],
    ['Filter Cutoff', 2000, '2.00 kHz'],
    ['Ch2 Density', 8, '8.00 Hz'],
    ['Ch2 Duration', 120, '120 ms'],
    ['Ch2 Pitch', -2.5, '-2.5%'],
    ['Chord', 4, 'Major7+9'],
    ['Chord', 0, 'Major'],
    ['Inversion', 1, '1st Inv'],
    ['Inversion', 3, '3rd Inv'],
    ['Mute', 1, 'on'],
    ['Spectrum Show', 0, 'off'],
    ['Spectrum Hue', 194, '194°'],
    ['Spectrum Brightness', 1.25, '1.25'],
  ];
  for (const [name, plain, text] of cases) assert.equal(byName(name).formatValue(plain), text, name);
});

test('every parameter finds its place by name: sound in the dock, looks in the visual panel', () => {
  const sound = new Set([Section.Chord, Section.Grain, Section.Output]);
  const visual = new Set([Section.Spectrum, Section.Flow, Section.Particles, Section.Background]);
  for (const p of params) {
    const expected = p.id <= 20 ? sound : visual;
    assert.ok(expected.has(p.section), `${p.name} is in ${p.section}`);
  }
  assert.equal(byName('Ch2 Density').section, Section.Grain);
  assert.equal(byName('CH2 Size').section, Section.Particles);
  assert.equal(byName('CH2 Size').label, 'Size');
  assert.equal(byName('Background Nebula Brightness').label, 'Nebula Brightness');
  assert.equal(new Param({ id: 99, name: 'Unknown Knob', type: 'float', min: 0, max: 1, default: 0, display_type: 0 }).section, Section.Other);
});

test('defaults come from the description', () => {
  for (const entry of description()) {
    const p = byName(entry.name);
    close(p.value, entry.default, entry.name);
  }
});

test('the page state survives its text, stays compact and refuses foreign text', () => {
  const state = { visualsOpen: true, controlsOpen: false, sampleName: 'drone "pad" ö.wav' };
  assert.deepEqual(decodeUIState(encodeUIState(state)), state);
  const long = encodeUIState({ ...defaultUIState(), sampleName: 'x'.repeat(100000) });
  assert.ok(long.length < 1024, `a long name is cut: ${long.length}`);
  for (const text of ['', '{', '[]', '{"v":2}', 'null']) assert.equal(decodeUIState(text), null, text);
  assert.deepEqual(decodeUIState('{"v":1,"vis":"yes"}'), defaultUIState());
});

test('the page shows each parameter with the instrument\'s unit and value texts, and plays its chords', () => {
  const words = JSON.parse(readFileSync(kWordsFixture, 'utf8'));
  assert.equal(words.params.length, params.length);
  for (const [i, expected] of words.params.entries()) {
    const p = params[i];
    assert.equal(p.name, expected.name);
    assert.equal(p.unit, expected.unit, `${p.name}: unit`);
    assert.deepEqual(p.texts ?? [], expected.texts, `${p.name}: value texts`);
  }
  assert.deepEqual(kChordSemitones, words.chordIntervals);
});
