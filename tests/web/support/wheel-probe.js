// The body of an async function run in WebKitGTK by the page probe (kFeed defined before this
// text): it turns the grain voice's Volume with wheel events as GTK delivers them, one scroll
// per run, and finally returns as JSON text how far each scroll moved it from the middle and
// whether each formed one gesture.
const kName = 'Ch2 Volume';
const kStart = 0.5;
const kScrolls = [
  ['notch', [-1]],
  ['notch', [-1, -1, -1]],
  ['smooth', Array(12).fill(-0.1)],
  ['smooth', Array(6).fill(-0.2)],
  ['smooth', Array(6).fill(-0.1)],
];

const state = window.wheelProbe || (window.wheelProbe = { step: 0, moves: [], gestures: [], posted: [] });
if (!document.querySelector('.knob')) {
  window.IPlugSendMsg = (message) => state.posted.push(message);
  window.SAMFD(-1, kFeed.text.length + 1, kFeed.text);
  for (const [id, value] of kFeed.values) window.SPVFD(id, value);
  await new Promise((resolve) => requestAnimationFrame(() => resolve()));
}
const id = JSON.parse(atob(kFeed.text)).params.find((p) => p.name === kName).id;

if (state.step > 0) {
  const values = state.posted.filter((m) => m.msg === 'SPVFUI').map((m) => m.value);
  state.moves.push(values.length ? values.at(-1) - kStart : 0);
  const kinds = state.posted.map((m) => m.msg);
  state.gestures.push(kinds[0] === 'BPCFUI' && kinds.at(-1) === 'EPCFUI' && kinds.filter((k) => k === 'BPCFUI').length === 1);
}
if (state.step === kScrolls.length) return JSON.stringify({ moves: state.moves, gestures: state.gestures });

window.SPVFD(id, kStart);
state.posted.length = 0;
const [kind, deltas] = kScrolls[state.step++];
const box = document.querySelector(`#dock [aria-label="${kName}"] .knob-dial`).getBoundingClientRect();
return `scroll ${box.left + box.width / 2} ${box.top + box.height / 2} ${deltas.map((d) => `${kind} ${d}`).join(' ')}`;
