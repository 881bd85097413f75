import {expect, test} from 'vitest';
import {act} from 'react';
import {fixture} from './fake-client.js';
import {connection, library, openSettings, snapshotOf, settingsTestHooks} from './settings-client.jsx';
import {byText, click, settle} from './render.jsx';

// Every service answer with its Chinese data replaced, so whatever Chinese is left on screen is
// one of our own texts without its English.
const CJK = /[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]/;
function ascii(value) {
  if (typeof value === 'string') return CJK.test(value) ? 'data' : value;
  if (Array.isArray(value)) return value.map(ascii);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, ascii(v)]));
  return value;
}

const SNAPSHOT = ascii(
  snapshotOf({
    libraries: [
      library('lib-b', {syncMode: 'backup', profileId: 'disk', backupTask: {status: 'retrying', sourceWait: true}}),
      library('lib-l'),
      library('lib-t', {syncMode: 'sync', profileId: 'oss', status: 'conflict', counts: {conflicts: 1}}),
    ],
    profiles: [connection('disk'), connection('oss', {kind: 'oss', scope: 'test'})],
    logs: [{id: 'log-1', time: '2026-12-01T22:00:00Z', level: 'error', message: 'data', libraryId: 'lib-b'}],
    running: true,
    progress: {message: 'data', phase: 'data', path: 'docs/a.md', done: 3, total: 10},
    testMode: true,
  }),
);

const service = {snapshot: SNAPSHOT, otherwise: (method) => ascii(fixture(method) ?? null)};

let view = null;
settingsTestHooks();

// The language buttons name each language in itself.
function untranslated(root) {
  const texts = [root.textContent.replaceAll('中文', '')];
  for (const element of root.querySelectorAll('[placeholder], [aria-label], [title], img[alt]')) {
    texts.push(element.getAttribute('placeholder'), element.getAttribute('aria-label'), element.getAttribute('title'));
    texts.push(element.getAttribute('alt'));
  }
  return texts.filter((text) => text && CJK.test(text));
}

test.each([
  [{}],
  [{sub: 'library', libraryId: 'lib-b'}],
  [{sub: 'library', libraryId: 'lib-t'}],
  [{sub: 'transfer'}],
  [{sub: 'recovery'}],
  [{sub: 'cloud-backup'}],
  [{sub: 'activity'}],
  [{sub: 'conflicts'}],
  [{sub: 'guide'}],
])('in English, the screen %j shows no Chinese of its own', async (route) => {
  view = (await openSettings({route, ...service, lang: 'en'})).view;
  for (const details of view.container.querySelectorAll('details')) details.open = true;
  await settle();
  expect(untranslated(view.container)).toEqual([]);
});

test.each([
  ['Add folder', null],
  ['New project', null],
  ['Restore this configuration', null],
  ['Full read-back check', {sub: 'library', libraryId: 'lib-b'}],
  ['Restore the whole backup', {sub: 'recovery'}],
  ['Settings', {sub: 'library', libraryId: 'lib-t'}],
  ['Folders', {sub: 'library', libraryId: 'lib-t'}],
  ['Add cloud connection', {sub: 'cloud-backup'}],
  ['Set up backup', {sub: 'cloud-backup'}],
])('in English, the dialog behind “%s” shows no Chinese of its own', async (label, route) => {
  view = (await openSettings({route: route ?? {}, ...service, snapshot: {...SNAPSHOT, running: false}, lang: 'en'}))
    .view;
  for (const details of view.container.querySelectorAll('details')) details.open = true;
  await settle();
  await click(byText(view.container, label));
  await settle();
  const dialog = document.querySelector('[role="dialog"]');
  expect(dialog).not.toBeNull();
  expect(untranslated(dialog)).toEqual([]);
  await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'})));
});
