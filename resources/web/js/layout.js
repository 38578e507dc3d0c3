// Where the controls go: the sound dock (one panel per voice, its knobs in small named
// groups, and the output switch) and the visual settings panel (one section per view, its
// Show switch in the section's heading). Both are built from the parameter list.

import { Section, kSectionTitles } from './paramNames.js';
import { controlFor } from './controls.js';

function make(tag, className, parent, text) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  if (parent) parent.appendChild(element);
  return element;
}

function addControl(param, gesture, controls, kind, parent) {
  const control = controlFor(param, gesture, kind);
  controls.set(param.id, control);
  parent.appendChild(control.element);
  return control;
}

// Groups items by a key, keeping the order in which keys first appear.
function groupBy(items, key) {
  const groups = new Map();
  for (const item of items) {
    const k = key(item);
    if (!groups.has(k)) groups.set(k, []);
    groups.get(k).push(item);
  }
  return groups;
}

// The output switch stands between the two voices.
const kDockSections = [Section.Chord, Section.Output, Section.Grain];
const kVisualSections = [Section.Spectrum, Section.Flow, Section.Particles, Section.Background, Section.Other];

export function buildDock(dock, params, gesture, controls) {
  dock.replaceChildren();
  const bySection = groupBy(params, (p) => p.section);
  for (const section of kDockSections) {
    const members = bySection.get(section);
    if (!members) continue;
    const panel = make('div', `voice voice-${section}`, dock);
    if (section !== Section.Output) make('h2', 'voice-title', panel, kSectionTitles[section]);
    const groups = make('div', 'voice-groups', panel);
    for (const [name, groupParams] of groupBy(members, (p) => p.group)) {
      const group = make('div', 'group', groups);
      if (name) make('h3', 'group-title', group, name);
      const row = make('div', 'group-controls', group);
      for (const param of groupParams) addControl(param, gesture, controls, 'knob', row);
    }
  }
}

export function buildVisualPanel(container, params, gesture, controls) {
  container.replaceChildren();
  const bySection = groupBy(params, (p) => p.section);
  for (const section of kVisualSections) {
    const members = bySection.get(section);
    if (!members) continue;
    const block = make('section', `vsection vsection-${section}`, container);
    const head = make('div', 'vsection-head', block);
    make('h3', 'vsection-title', head, kSectionTitles[section]);
    const body = make('div', 'vsection-body', block);
    for (const param of members) {
      const isHeadSwitch = param.type === 'bool' && param.label === 'Show';
      addControl(param, gesture, controls, 'slider', isHeadSwitch ? head : body);
    }
  }
}
