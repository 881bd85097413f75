// The standard folder layouts: the pages list what the memory service makes, both read from one
// data file (the stand-in's own tests hold its folders to the same file).
import fs from 'node:fs';
import path from 'node:path';
import {afterEach, expect, test} from 'vitest';
import {setPreference, tr} from '../src/i18n.js';
import {STANDARD_LAYOUTS} from '../src/settings/model.js';

const SHARED = JSON.parse(fs.readFileSync(path.resolve(__dirname, '../src/settings/standard-layouts.json'), 'utf8'));

afterEach(() => setPreference('zh'));

test.each(Object.entries(SHARED))('the %s layout is the shared file’s, each purpose with its English text', (category, layout) => {
  expect(STANDARD_LAYOUTS[category]).toEqual(layout.folders.map(({folder, purpose}) => [folder, purpose]));
  setPreference('en');
  for (const [folder, purpose] of STANDARD_LAYOUTS[category]) expect(tr(purpose), folder).not.toBe(purpose);
});
