// The page: builds its controls from the instrument's parameter description, routes the
// instrument's calls to the controls and the drawing, and posts the user's changes back.

import {
  MsgTag, CtrlTag, SampleAnswer, kScopeFrames, kScopeBytes, kSpectrumBins, kSpectrumFrameBytes,
  base64DecodeInto, base64DecodedLength, base64ToBytes, decodeGrainReport, decodeSampleLoaded,
  decodeScopeInto, decodeSpectrumInto, decodeText, parseParamDescription, arbitraryMessage,
  beginGestureMessage, paramValueMessage, endGestureMessage,
} from './protocol.js';
import { buildParams } from './params.js';
import { Section } from './paramNames.js';
import { buildDock, buildVisualPanel } from './layout.js';
import { defaultUIState, encodeUIState, decodeUIState } from './uistate.js';
import { SampleDrop } from './sample.js';
import { Scene } from './visuals/scene.js';

const kMidiFlashMs = 140;
const kStatusMs = 4000;
const kStatusHeld = -1;   // the status timer's value while a status waits for what follows
const kNoSampleText = 'Drop a sample anywhere';

const $ = (id) => document.getElementById(id);
const post = (message) => window.OndavelBridge.post(message);
const utf8 = new TextEncoder();

const scene = new Scene($('backdrop'), $('scene'), $('scope'));
let paramsById = new Map();
const controlsById = new Map();
let uiState = defaultUIState();
let lastSentState = encodeUIState(uiState);
let statusTimer = 0;
let midiTimer = 0;

// Display messages arrive fifty times a second: their bytes land in reused buffers.
const scratch = new Uint8Array(Math.max(kScopeBytes, kSpectrumFrameBytes));
const scopeLeft = new Float32Array(kScopeFrames);
const scopeRight = new Float32Array(kScopeFrames);
const magnitudes = new Float32Array(kSpectrumBins);
const phases = new Float32Array(kSpectrumBins);

function decodeDisplayPayload(text) {
  if (base64DecodedLength(text) > scratch.length) return null;
  return scratch.subarray(0, base64DecodeInto(text, scratch));
}

function showParam(param) {
  scene.setValue(param.name, param.value);
  const control = controlsById.get(param.id);
  if (control) control.showValue();
}

function gesture(param, kind, normalized) {
  if (kind === 'begin') {
    post(beginGestureMessage(param.id));
  } else if (kind === 'set') {
    param.normalized = normalized;
    showParam(param);
    post(paramValueMessage(param.id, normalized));
  } else {
    post(endGestureMessage(param.id));
  }
}

function onDescription(entries) {
  const params = buildParams(entries);
  paramsById = new Map(params.map((p) => [p.id, p]));
  controlsById.clear();
  for (const param of params) scene.setValue(param.name, param.value);
  const sound = params.filter((p) => p.section === Section.Chord || p.section === Section.Grain || p.section === Section.Output);
  const visual = params.filter((p) => !sound.includes(p));
  buildDock($('dock'), sound, gesture, controlsById);
  buildVisualPanel($('visual-sections'), visual, gesture, controlsById);
}

function onParamValue(paramIdx, value) {
  const param = paramsById.get(paramIdx);
  if (!param || !Number.isFinite(value)) return;
  param.normalized = Math.min(1, Math.max(0, value));
  showParam(param);
}

// ---- The page's own state ----

function applyUIState() {
  $('visuals').hidden = !uiState.visualsOpen;
  document.documentElement.classList.toggle('visuals-open', uiState.visualsOpen);
  $('toggle-visuals').setAttribute('aria-pressed', String(uiState.visualsOpen));
  $('dock').hidden = !uiState.controlsOpen;
  $('toggle-controls').setAttribute('aria-pressed', String(uiState.controlsOpen));
  showSampleName();
}

function stateChanged() {
  applyUIState();
  const text = encodeUIState(uiState);
  if (text === lastSentState) return;
  lastSentState = text;
  post(arbitraryMessage(MsgTag.UIState, utf8.encode(text)));
}

function onRestoredState(text) {
  const restored = decodeUIState(text);
  if (!restored) return;
  uiState = restored;
  lastSentState = encodeUIState(uiState);
  applyUIState();
}

// ---- Sample ----
// The sample line shows the sample as the instrument has it: loaded (with its name), loading,
// named but missing, or none. The instrument names a file it read by path; a file the page
// sent as bytes keeps the name the page gave it (sampleName in the page's own state).

// What the instrument last told: its answer, and the name a SampleName message brought with it.
// A name that comes with no answer before it is a loaded sample's.
let sample = { answer: SampleAnswer.None, name: '' };
let lastAnswer = SampleAnswer.Loaded;

function sampleLine() {
  const name = sample.name || uiState.sampleName;
  switch (sample.answer) {
    case SampleAnswer.Loading:
      return [`Loading ${sample.name || sampleDrop.pendingName || 'the sample'}…`, 'is-busy'];
    case SampleAnswer.Loaded:
      return [name || 'Sample loaded', ''];
    case SampleAnswer.Missing:
      return [`${name} is missing`, 'is-missing'];
    default:
      // A state's sample that was sent as bytes is not kept with the state: named, but missing.
      return uiState.sampleName ? [`${uiState.sampleName} is missing`, 'is-missing'] : [kNoSampleText, 'is-empty'];
  }
}

function showSampleName() {
  if (statusTimer) return;
  const element = $('sample-name');
  const [text, className] = sampleLine();
  element.textContent = text;
  element.classList.remove('is-empty', 'is-error', 'is-busy', 'is-missing');
  if (className) element.classList.add(className);
}

// A status shows for ms milliseconds, or until the next status or answer when ms is 0.
function showStatus(text, className, ms = kStatusMs) {
  const element = $('sample-name');
  clearTimeout(statusTimer);
  element.textContent = text;
  element.classList.remove('is-empty', 'is-error', 'is-busy', 'is-missing');
  element.classList.add(className);
  statusTimer = ms > 0 ? setTimeout(() => {
    statusTimer = 0;
    showSampleName();
  }, ms) : kStatusHeld;
}

function clearStatus() {
  clearTimeout(statusTimer);
  statusTimer = 0;
}

const sampleDrop = new SampleDrop(post, showStatus);

function showFailure(name) {
  showStatus(`${name || 'That file'} could not be loaded`, 'is-error');
}

function onSampleLoaded(answer) {
  if (answer === null) return;
  lastAnswer = answer;
  if (answer === SampleAnswer.Failed) {
    showFailure(sampleDrop.takePendingName());
    return;
  }
  // An answer replaces the page's own word that a file is on its way, not a failure's.
  if ($('sample-name').classList.contains('is-busy')) clearStatus();
  sample = { answer, name: '' };
  if (answer === SampleAnswer.Loaded) {
    const sent = sampleDrop.takePendingName();
    if (sent !== null) uiState.sampleName = sent;
  }
  stateChanged();
}

function onSampleName(name) {
  if (lastAnswer === SampleAnswer.Failed) {
    showFailure(name);
    return;
  }
  sample = { answer: lastAnswer, name };
  if (lastAnswer === SampleAnswer.Loaded || lastAnswer === SampleAnswer.Missing) uiState.sampleName = name;
  stateChanged();
}

// ---- Calls from the instrument ----

function onArbitraryMessage(msgTag, text) {
  switch (msgTag) {
    case MsgTag.Scope: {
      const bytes = decodeDisplayPayload(text);
      if (bytes && decodeScopeInto(bytes, scopeLeft, scopeRight)) {
        scene.scope.add(scopeLeft, scopeRight, scene.value('CH2 Scope Phase', 0));
      }
      break;
    }
    case MsgTag.GrainReport: {
      const report = decodeGrainReport(base64ToBytes(text));
      if (report) scene.particles.addGrains(report.count, report.pan);
      break;
    }
    case MsgTag.ParamDescription: {
      const entries = parseParamDescription(decodeText(base64ToBytes(text)));
      if (entries) onDescription(entries);
      break;
    }
    case MsgTag.SampleLoaded:
      onSampleLoaded(decodeSampleLoaded(base64ToBytes(text)));
      break;
    case MsgTag.SampleName:
      onSampleName(decodeText(base64ToBytes(text)));
      break;
    case MsgTag.RestoredUIState:
      onRestoredState(decodeText(base64ToBytes(text)));
      break;
    default:
      break;
  }
}

function onControlMessage(ctrlTag, text) {
  if (ctrlTag !== CtrlTag.Spectrum) return;
  const bytes = decodeDisplayPayload(text);
  if (bytes && decodeSpectrumInto(bytes, magnitudes, phases)) scene.spectrum.push(magnitudes);
}

function flashMidi() {
  const light = $('midi');
  light.classList.add('is-lit');
  clearTimeout(midiTimer);
  midiTimer = setTimeout(() => light.classList.remove('is-lit'), kMidiFlashMs);
}

function onInstrumentCall(name, args) {
  switch (name) {
    case 'SAMFD':
      onArbitraryMessage(Number(args[0]), String(args[2] ?? ''));
      break;
    case 'SCMFD':
      onControlMessage(Number(args[0]), String(args[3] ?? ''));
      break;
    case 'SPVFD':
      onParamValue(Number(args[0]), Number(args[1]));
      break;
    case 'SMMFD':
      flashMidi();
      break;
    case 'SetVersionLabel':
      $('version').textContent = args[0] ? `v${args[0]}` : '';
      break;
    case 'EnablePluginFit':
      document.documentElement.classList.add('plugin-fit');
      break;
    default:
      break;
  }
}

// ---- Wiring ----

function wire() {
  $('browse').addEventListener('click', () => post(arbitraryMessage(MsgTag.BrowseSample)));
  $('save-project').addEventListener('click', () => post(arbitraryMessage(MsgTag.SaveProject)));
  $('open-project').addEventListener('click', () => post(arbitraryMessage(MsgTag.OpenProject)));
  $('product-link').addEventListener('click', (event) => {
    event.preventDefault();
    post(arbitraryMessage(MsgTag.OpenWebPage));
  });
  $('toggle-visuals').addEventListener('click', () => {
    uiState.visualsOpen = !uiState.visualsOpen;
    stateChanged();
  });
  $('toggle-controls').addEventListener('click', () => {
    uiState.controlsOpen = !uiState.controlsOpen;
    stateChanged();
  });
  sampleDrop.attach(document.body, $('sample-file'), $('drop-hint'));
  // The visual panel and the views' canvas end above the dock, and the canvas begins below
  // the top bar, wherever their heights settle.
  const spaces = new ResizeObserver((entries) => {
    for (const { target } of entries) {
      document.documentElement.style.setProperty(target === $('dock') ? '--dock-space' : '--bar-space', `${target.offsetHeight}px`);
    }
  });
  spaces.observe($('dock'));
  spaces.observe($('bar'));
  applyUIState();
}

// ---- First whole frame ----
// The program waits for the page's first frame that shows its controls with every value the
// instrument sent (a screenshot is taken then); the page says so once, a frame after the last
// missing value arrived.
const valuesSeen = new Set();
let drawnTold = false;

function noteFirstFrame(name, args) {
  if (drawnTold || name !== 'SPVFD' || paramsById.size === 0) return;
  valuesSeen.add(Number(args[0]));
  if (![...paramsById.keys()].every((id) => valuesSeen.has(id))) return;
  drawnTold = true;
  requestAnimationFrame(() => requestAnimationFrame(() => post({ msg: 'PageDrawn' })));
}

wire();
window.OndavelPage = { recentFrameTimes: () => scene.recentFrameTimes(), recentFrameStamps: () => scene.recentFrameStamps() };
window.OndavelBridge.attach((name, args) => {
  onInstrumentCall(name, args);
  noteFirstFrame(name, args);
});
scene.start();
