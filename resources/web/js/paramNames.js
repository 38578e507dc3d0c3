// What the page knows about each parameter by its NAME: where its control lives, its short
// label, its unit and its value texts. Ranges, defaults and shapes come from the instrument's
// description; only the words the description does not carry are kept here.

export const Section = Object.freeze({
  Chord: 'chord',
  Grain: 'grain',
  Output: 'output',
  Spectrum: 'spectrum',
  Flow: 'flow',
  Particles: 'particles',
  Background: 'background',
  Other: 'other',
});

const kChordTexts = ['Major', 'Major7', 'Add9', 'Add10', 'Major7+9'];
const kInversionTexts = ['Root', '1st Inv', '2nd Inv', '3rd Inv'];
export const kSwitchTexts = ['off', 'on'];

// Semitones above the root of the chord voice's four notes, by chord text.
export const kChordSemitones = Object.freeze({
  Major: [0, 4, 7, 12],
  Major7: [0, 4, 7, 11],
  Add9: [0, 4, 7, 14],
  Add10: [0, 4, 7, 16],
  'Major7+9': [0, 4, 11, 14],
});

// name: [section, sub-group, short label, unit, texts]
const kTable = {
  Volume: [Section.Chord, 'Voice', 'Volume', '%'],
  Root: [Section.Chord, 'Voice', 'Root', 'Hz'],
  Chord: [Section.Chord, 'Voice', 'Chord', '', kChordTexts],
  Inversion: [Section.Chord, 'Voice', 'Inversion', '', kInversionTexts],
  Detune: [Section.Chord, 'Voice', 'Detune', '%'],
  Movement: [Section.Chord, 'Voice', 'Movement', '%'],
  'Filter Cutoff': [Section.Chord, 'Filter', 'Cutoff', 'Hz'],
  'Filter Resonance': [Section.Chord, 'Filter', 'Resonance', '%'],
  'Ch2 Volume': [Section.Grain, 'Grains', 'Volume', '%'],
  'Ch2 Density': [Section.Grain, 'Grains', 'Density', 'Hz'],
  'Ch2 Duration': [Section.Grain, 'Grains', 'Duration', 'ms'],
  'Ch2 Pitch': [Section.Grain, 'Grains', 'Pitch', '%'],
  'Ch2 Env Shape': [Section.Grain, 'Grains', 'Envelope', '%'],
  'Ch2 Density Spread': [Section.Grain, 'Spread', 'Density', '%'],
  'Ch2 Duration Spread': [Section.Grain, 'Spread', 'Duration', '%'],
  'Ch2 Stereo Spread': [Section.Grain, 'Spread', 'Stereo', '%'],
  'Ch2 Jitter': [Section.Grain, 'Spread', 'Jitter', '%'],
  'Ch2 Doubling': [Section.Grain, 'Doubler', 'Amount', '%'],
  'Ch2 Dbl Time': [Section.Grain, 'Doubler', 'Time', 'ms'],
  'Ch2 Dbl Feedback': [Section.Grain, 'Doubler', 'Feedback', '%'],
  Mute: [Section.Output, '', 'Mute', '', kSwitchTexts],
  'Spectrum Hue': [Section.Spectrum, '', 'Hue', '°'],
  'CH1 Flow Angle': [Section.Flow, '', 'Angle', '°'],
  'CH1 Flow Hue': [Section.Flow, '', 'Hue', '°'],
  'CH2 Hue': [Section.Particles, '', 'Hue', '°'],
};

// Visual settings are grouped by the prefix of their names; the label is the rest.
const kVisualPrefixes = [
  ['Spectrum ', Section.Spectrum],
  ['CH1 Flow ', Section.Flow],
  ['CH2 ', Section.Particles],
  ['Background ', Section.Background],
];

export const kSectionTitles = Object.freeze({
  [Section.Chord]: 'Chord voice',
  [Section.Grain]: 'Grain voice',
  [Section.Output]: 'Output',
  [Section.Spectrum]: 'Spectrum',
  [Section.Flow]: 'Chord flow',
  [Section.Particles]: 'Grains',
  [Section.Background]: 'Background',
  [Section.Other]: 'Other',
});

// Returns {section, group, label, unit, texts} for a parameter name. Visual settings not in
// the table take their section from their prefix; unknown names land in Other, so a new
// parameter still gets a control.
export function describeName(name) {
  const row = kTable[name];
  if (row) {
    return { section: row[0], group: row[1], label: row[2], unit: row[3], texts: row[4] || null };
  }
  for (const [prefix, section] of kVisualPrefixes) {
    if (name.startsWith(prefix)) {
      return { section, group: '', label: name.slice(prefix.length), unit: '', texts: null };
    }
  }
  return { section: Section.Other, group: '', label: name, unit: '', texts: null };
}
