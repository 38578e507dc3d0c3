// Feeding the page as the instrument does: the description and every value on load, then
// fifty scope messages a second with spectrum frames and grain reports beside them.
import { b64, descriptionText, scopePayload, spectrumPayload, grainReportPayload, samfdSize } from './payloads.mjs';

const kVariants = 16;

export async function sendDescriptionAndValues(page, description) {
  const text = b64(Buffer.from(descriptionText(), 'utf8'));
  const values = description.map((p) => {
    const shape = p.display_type === 1 ? Math.log(p.default / p.min) / Math.log(p.max / p.min) : (p.default - p.min) / (p.max - p.min);
    return [p.id, Number(shape.toFixed(6))];
  });
  await page.evaluate(([text, size, values]) => {
    window.SAMFD(-1, size, text);
    for (const [id, v] of values) window.SPVFD(id, v);
  }, [text, samfdSize(text), values]);
}

// Waits until the page has said that it drew its controls with every value (once, after the
// values of sendDescriptionAndValues), and takes that message out of the posted ones.
export async function waitUntilDrawn(page) {
  await page.waitForFunction(() => window.posted.some((m) => m.msg === 'PageDrawn'));
  await page.evaluate(() => { window.posted = window.posted.filter((m) => m.msg !== 'PageDrawn'); });
}

export async function sendValue(page, paramIdx, normalized) {
  await page.evaluate(([i, v]) => window.SPVFD(i, v), [paramIdx, normalized]);
}

export async function sendMessage(page, msgTag, bytes) {
  const text = b64(bytes);
  await page.evaluate(([tag, size, data]) => window.SAMFD(tag, size, data), [msgTag, samfdSize(text), text]);
}

// Starts a stream inside the page: every 20 ms a scope message, a grain report and one or
// two spectrum frames, as the instrument's idle tick sends them. Returns when it is running.
export async function startStream(page) {
  const scopes = [];
  const spectra = [];
  for (let k = 0; k < kVariants; k++) {
    scopes.push(b64(scopePayload(k)));
    spectra.push(b64(spectrumPayload(k)));
  }
  const grains = [[2, -0.7], [1, 0.4], [3, 0.1], [1, 0.9], [2, -0.2]].map(([n, pan]) => b64(grainReportPayload(n, pan)));
  await page.evaluate(([scopes, spectra, grains]) => {
    let tick = 0;
    window.stopStream = (() => {
      const timer = setInterval(() => {
        tick++;
        window.SCMFD(0, 0, 4108, spectra[tick % spectra.length]);
        if (tick % 3 === 0) window.SCMFD(0, 0, 4108, spectra[(tick + 5) % spectra.length]);
        const grain = grains[tick % grains.length];
        window.SAMFD(2, grain.length + 1, grain);
        const scope = scopes[tick % scopes.length];
        window.SAMFD(9, scope.length + 1, scope);
      }, 20);
      return () => clearInterval(timer);
    })();
  }, [scopes, spectra, grains]);
}

export async function stopStream(page) {
  await page.evaluate(() => window.stopStream());
}
