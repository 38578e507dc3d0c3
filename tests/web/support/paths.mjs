// Where the page, the instrument's protocol header and the test fixtures live, and where
// browser tests write their screenshots (the build folder when ctest runs them).
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import os from 'node:os';

const here = path.dirname(fileURLToPath(import.meta.url));
export const kTestsDir = path.resolve(here, '..');
export const kRepoDir = path.resolve(kTestsDir, '..', '..');
export const kWebDir = path.join(kRepoDir, 'resources', 'web');
export const kProtocolHeader = path.join(kRepoDir, 'instrument', 'OndavelProtocol.h');
export const kDescriptionFixture = path.join(kTestsDir, 'fixtures', 'param-description.json');
// The instrument's units, value texts and chord intervals (kept equal to its table by a C++ test).
export const kWordsFixture = path.join(kTestsDir, 'fixtures', 'param-words.json');
export const kArtifactsDir = process.env.ONDAVEL_WEB_ARTIFACTS || path.join(os.tmpdir(), 'ondavel-web');
export const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';
