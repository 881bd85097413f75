import {expect, test} from 'vitest';
import {act} from 'react';
import {fixture} from './fake-client.js';
import {connection, library, openSettings, snapshotOf, settingsTestHooks} from './settings-client.jsx';
import {byText, click, mount, settle, type} from './render.jsx';
import {StatusBar} from '../src/shell/StatusBar.jsx';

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

// The service's own Chinese, as it writes it: what the table knows reads in English.
const REFUSED_LOCATION = '备份位置不可用：/media/用户/移动硬盘。请确认移动硬盘已连接，或在连接设置中重新选择文件夹。';

test('in English, a library page reads its error, its one conflict and its file actions in English', async () => {
  const snapshot = snapshotOf({
    libraries: [library('lib-t', {syncMode: 'sync', profileId: 'oss', status: 'conflict', lastError: REFUSED_LOCATION, counts: {conflicts: 1}})],
    profiles: [connection('oss', {kind: 'oss', scope: 'test'})],
    testMode: true,
  });
  const file = {path: '计划.md', name: '计划.md', kind: 'file', size: 12, modifiedAt: '2026-12-01T09:00:00.000Z', location: 'synced'};
  view = (
    await openSettings({route: {sub: 'library', libraryId: 'lib-t'}, snapshot, handlers: {listFiles: () => ({path: '', entries: [file]})}, lang: 'en'})
  ).view;
  expect(view.container.textContent).toContain(
    'The backup location is unavailable: /media/用户/移动硬盘. Make sure the removable disk is connected',
  );
  expect(view.container.textContent).toContain('1 file has a conflict; choose which version to keep.');
  await click(view.container.querySelector('.set-table tbody tr'));
  const actions = view.container.querySelector('.set-selection');
  expect(byText(actions, 'Version history')).toBeDefined();
  expect(untranslated(actions).filter((text) => !text.includes('计划.md'))).toEqual([]);
});

test('in English, the configuration backups say where they are kept in English', async () => {
  const notice = '配置备份只保存在本机，最多保留 20 份；恢复前会先自动保存当前配置。资料文件本身不在配置备份里。';
  view = (await openSettings({handlers: {configurationBackups: () => ({...fixture('configurationBackups'), notice})}, lang: 'en'}))
    .view;
  for (const details of view.container.querySelectorAll('details')) details.open = true;
  await settle();
  expect(view.container.textContent).toContain('Configuration backups are kept on this computer only, at most 20;');
  expect(view.container.textContent).not.toContain('配置备份');
});

test('in English, a new backup connection is named in English and the object store refusal names its field', async () => {
  const refusal = 'AccessKey ID 不存在或无权访问 Bucket quorl-memory，请检查后重新填写。';
  const client = await openSettings({
    route: {sub: 'cloud-backup'},
    snapshot: snapshotOf(),
    handlers: {saveProfile: () => Promise.reject(refusal)},
    lang: 'en',
  });
  view = client.view;
  await click(byText(view.container, 'Add cloud connection'));
  const dialog = document.querySelector('[role="dialog"]');
  const fields = Object.fromEntries(
    Array.from(dialog.querySelectorAll('label.set-field')).map((field) => [
      field.querySelector('.set-label').textContent,
      field.querySelector('input'),
    ]),
  );
  expect(fields['Connection name'].value).toBe('My cloud backup');
  expect(fields.Endpoint.placeholder).toBe('https://oss.standin.localhost');
  await type(fields.Bucket, 'quorl-memory');
  await type(fields['AccessKey ID'], 'someone-else');
  await type(fields['AccessKey Secret'], 'standin-secret-key');
  await click(byText(dialog, 'Save connection'));
  await settle();
  expect(dialog.querySelector('.message.error').textContent).toBe(
    'The AccessKey ID does not exist or has no access to the bucket quorl-memory. Check it and enter it again.',
  );
});

// The restore's lines as the service writes them: its folder is named "LIBRARY 恢复 TIME", and a
// failure names the file first. Each reads in English in the log, the status line and the job.
const RESTORED = '/home/用户/恢复/工作笔记 恢复 20261213T101010Z';
test.each([
  [`已校验恢复 2 个文件到 ${RESTORED}`, `2 files restored and verified into ${RESTORED}`],
  [
    '已校验恢复 1 个文件到 /home/user/notes 恢复 20261213T101010Z',
    '1 file restored and verified into /home/user/notes 恢复 20261213T101010Z',
  ],
  [
    '恢复尚未完成：笔记/周报.md：恢复的文件校验不一致：笔记/周报.md',
    'Restore not finished: 笔记/周报.md: A restored file does not match its checksum: 笔记/周报.md',
  ],
  ['恢复尚未完成：a3.md：备份版本编号无效。', 'Restore not finished: a3.md: The backup version identifier is invalid.'],
])('in English, the restore line %s reads in English in the log and the status line', async (line, english) => {
  const logs = [{id: 'log-1', time: '2026-12-13T10:10:10Z', level: 'info', message: line}];
  view = (await openSettings({route: {sub: 'activity'}, snapshot: snapshotOf({logs}), lang: 'en'})).view;
  expect(view.container.querySelector('.set-log li').children[1].textContent).toBe(english);
  const bar = await mount(<StatusBar />);
  expect(bar.container.querySelector('.quorl-statusbar').firstElementChild.textContent).toBe(english);
  await bar.unmount();
});

test.each([
  ['笔记/周报.md：恢复的文件校验不一致：笔记/周报.md', '笔记/周报.md: A restored file does not match its checksum: 笔记/周报.md'],
  ['a3.md：备份版本编号无效。', 'a3.md: The backup version identifier is invalid.'],
])('in English, a recovery job stopped by %s says why in English', async (failure, english) => {
  const [job] = fixture('recoveryJobs').jobs;
  const jobs = [{...job, status: 'error', completedFiles: 1, error: failure}];
  const handlers = {recoveryJobs: () => ({jobs})};
  view = (await openSettings({route: {sub: 'recovery'}, snapshot: snapshotOf(), lang: 'en', handlers})).view;
  expect(view.container.querySelector('.set-job-row .message.error').textContent).toBe(english);
});

test('in English, a restore refused for a version identifier that is no checksum says so in English', async () => {
  view = (
    await openSettings({
      route: {sub: 'recovery'},
      snapshot: snapshotOf({profiles: [connection('disk')]}),
      handlers: {chooseDirectory: () => '/home/user/restored', restoreBackup: () => Promise.reject('备份版本编号无效。')},
      lang: 'en',
    })
  ).view;
  view.container.querySelector('.set-recovery-files input[type="checkbox"]').click();
  await settle();
  await click(byText(view.container, 'Restore selected (1)'));
  const dialog = document.querySelector('[role="dialog"]');
  await click(byText(dialog, 'Choose'));
  await settle();
  await click(byText(dialog, 'Start restoring'));
  await settle();
  expect(dialog.querySelector('.message.error').textContent).toBe('The backup version identifier is invalid.');
});
