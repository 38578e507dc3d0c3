// Writes the calls the benchmark feeds the page, as the instrument makes them, to a JSON file
// both drivers read: the script that loads the description and every value, and one second's
// worth of the display stream (fifty ticks of 20 ms), which the drivers repeat.
//
//   node messages.mjs OUT.json
import { writeFileSync } from 'node:fs';
import { b64, description, descriptionText, scopePayload, spectrumPayload, grainReportPayload, samfdSize } from '../../tests/web/support/payloads.mjs';

const kTicks = 50;
const kSpectrumEvery = 2;          // 25 spectrum frames a second beside 50 scope snapshots
const kMidiEvery = 25;             // a note now and then
// The voices audible, as a player would have them, so every view has something to show.
const kPlayed = { Volume: 0.6, 'Ch2 Volume': 0.7 };

const params = description();
const values = params.map((p) => {
  const shape = p.display_type === 1 ? Math.log(p.default / p.min) / Math.log(p.max / p.min) : (p.default - p.min) / (p.max - p.min);
  return [p.id, kPlayed[p.name] ?? Number(shape.toFixed(6))];
});
const text = b64(Buffer.from(descriptionText(), 'utf8'));
const setup = [`SAMFD(-1, ${samfdSize(text)}, '${text}');`, ...values.map(([id, v]) => `SPVFD(${id}, ${v});`)].join('\n');

const grains = [[2, -0.7], [1, 0.4], [3, 0.1], [1, 0.9], [2, -0.2]];
const ticks = [];
for (let tick = 0; tick < kTicks; tick++) {
  const calls = [];
  if (tick % kSpectrumEvery === 0) {
    const spectrum = b64(spectrumPayload(tick));
    calls.push(`SCMFD(0, 0, ${spectrum.length + 1}, '${spectrum}')`);
  }
  const grain = b64(grainReportPayload(...grains[tick % grains.length]));
  calls.push(`SAMFD(2, ${samfdSize(grain)}, '${grain}')`);
  const scope = b64(scopePayload(tick));
  calls.push(`SAMFD(9, ${samfdSize(scope)}, '${scope}')`);
  if (tick % kMidiEvery === 0) calls.push('SMMFD(144, 60, 100)');
  ticks.push(calls);
}

writeFileSync(process.argv[2], JSON.stringify({ setup, tickMs: 20, ticks }));
