import {describe, expect, test} from 'vitest';
import {fixture} from './fake-client.js';
import {argsOf, connection, library, openSettings, snapshotOf, settingsTestHooks} from './settings-client.jsx';
import {byText, click, hasText, historySettles, historyStepsLater, settle} from './render.jsx';

let view = null;
settingsTestHooks();

const SNAPSHOT = snapshotOf({profiles: [connection('oss-test', {kind: 'oss', scope: 'test'}), connection('disk')]});
const SCOPE = {profileId: 'disk', libraryId: 'lib-7d1f0c2a'};

async function open(restoreBackup, extra = {}) {
  const opened = await openSettings({
    route: {sub: 'recovery'},
    snapshot: SNAPSHOT,
    handlers: {
      chooseDirectory: () => '/home/user/恢复副本',
      restoreBackup,
      listRecoveryFiles: (args) => ({
        ...fixture('listRecoveryFiles'),
        entries: [{...fixture('listRecoveryFiles').entries[0], path: `memory/records-${args.offset ?? 0}`}],
        nextOffset: args.offset ? undefined : 50,
      }),
      ...extra,
    },
  });
  view = opened.view;
  return opened.client;
}

test('files are listed 50 at a time from the backup connection, the next page added to the first', async () => {
  const client = await open();
  expect(argsOf(client, 'listCloudLibraries')).toEqual([['disk']]);
  expect(argsOf(client, 'listBackupSets')).toEqual([[SCOPE]]);
  expect(argsOf(client, 'listRecoveryFiles')).toEqual([[{...SCOPE, prefix: '', query: '', limit: 50}]]);
  await click(byText(view.container, '加载更多'));
  await settle();
  expect(argsOf(client, 'listRecoveryFiles')[1]).toEqual([{...SCOPE, prefix: '', query: '', offset: 50, limit: 50}]);
  expect(hasText(view.container, 'memory/records-0')).toBe(false); // names, not paths, are shown
  expect(view.container.querySelectorAll('.set-recovery-files li')).toHaveLength(2);
  expect(byText(view.container, '加载更多')).toBeUndefined();
});

test.each([
  ['complete', {status: 'complete', completedFiles: 8}, '已校验恢复 8 个文件'],
  ['partial', {status: 'error', completedFiles: 3}, '恢复尚未完成，已完成内容保留，请查看恢复任务'],
])('restoring the chosen files needs a local folder; a %s restore says so', async (_, answer, text) => {
  const client = await open(() => ({...fixture('restoreBackup'), ...answer}));
  view.container.querySelector('.set-recovery-files input[type="checkbox"]').click();
  await settle();
  await click(byText(view.container, '恢复所选（1）'));
  const dialog = document.querySelector('[role="dialog"]');
  await click(byText(dialog, '开始恢复'));
  expect(hasText(dialog, '请选择保存恢复副本的本地文件夹。')).toBe(true);
  expect(argsOf(client, 'restoreBackup')).toEqual([]);
  await click(byText(dialog, '选择'));
  await settle();
  await click(byText(dialog, '开始恢复'));
  await settle();
  expect(argsOf(client, 'restoreBackup')).toEqual([
    [{...SCOPE, paths: ['memory/records-0'], destinationParent: '/home/user/恢复副本'}],
  ]);
  expect(hasText(view.container, text)).toBe(true);
  expect(argsOf(client, 'recoveryJobs')).toHaveLength(2);
});

test('restoring one version of a file opens the restore dialog in place of the version list, and it stays', async () => {
  historyStepsLater();
  const version = {revisionId: 'rev-0a1b2c3d4e5f6789', createdAt: '2026-03-02T08:15:00Z', size: 2048, deleted: false};
  const client = await open(() => ({...fixture('restoreBackup'), status: 'complete', completedFiles: 1}), {
    listRecoveryFiles: () => ({entries: [{path: 'notes/计划.md', name: '计划.md', kind: 'file', size: 2048, modifiedAt: version.createdAt}], nextOffset: null}),
    recoveryHistory: () => ({versions: [version]}),
  });
  await click(byText(view.container, '版本', '.set-recovery-files button'));
  await settle();
  await click(byText(document.body, '恢复此版本'));
  await historySettles();
  const titles = () => Array.from(document.querySelectorAll('[role="dialog"]')).map((d) => d.getAttribute('aria-label'));
  expect(titles()).toEqual(['恢复到本机']);
  expect(window.history.state.quorlMemoryDialog).toHaveLength(1);

  const dialog = document.querySelector('[role="dialog"]');
  await click(byText(dialog, '选择'));
  await settle();
  await click(byText(dialog, '开始恢复'));
  await settle();
  await historySettles();
  expect(argsOf(client, 'restoreBackup')).toEqual([
    [{...SCOPE, paths: ['notes/计划.md'], revisionId: version.revisionId, destinationParent: '/home/user/恢复副本'}],
  ]);
  expect(titles()).toEqual([]);
  expect(window.history.state.quorlMemoryDialog).toBeUndefined();
});

// A job that stopped names the file it stopped at before the failure, as the service wrote it.
test.each([
  [
    '笔记/周报.md：无法写入文件 /home/user/恢复副本/笔记/周报.md：磁盘空间不足',
    '笔记/周报.md: Cannot write the file /home/user/恢复副本/笔记/周报.md: not enough disk space',
  ],
  ['a3.md：备份内容缺失，无法读取此版本。', 'a3.md: The backed-up content is missing, so this version cannot be read.'],
])('in English a stopped recovery job shows its failure %s in English after the file it names', async (failure, english) => {
  const [job] = fixture('recoveryJobs').jobs;
  view = (
    await openSettings({
      route: {sub: 'recovery'},
      snapshot: SNAPSHOT,
      lang: 'en',
      handlers: {recoveryJobs: () => ({jobs: [{...job, status: 'error', completedFiles: 3, error: failure}]})},
    })
  ).view;
  expect(view.container.querySelector('.message.error').textContent).toBe(english);
});

// A retry writes only what is missing from the recovery folder: a file the user changed there
// since is kept, and the notice and the job both say how many.
test('a retry that kept files changed since the restore says how many, and so does its job', async () => {
  const [job] = fixture('recoveryJobs').jobs;
  let retried = false;
  const stopped = {...job, status: 'error', completedFiles: 2, totalFiles: 3, keptFiles: 0, error: 'a3.md：备份内容缺失'};
  const client = await open(undefined, {
    recoveryJobs: () => ({jobs: [retried ? {...stopped, status: 'complete', keptFiles: 1, error: null} : stopped]}),
    retryRecovery: () => {
      retried = true;
      return {...fixture('retryRecovery'), status: 'complete', completedFiles: 2, keptFiles: 1, totalFiles: 3};
    },
  });
  await click(byText(view.container, '重试'));
  await settle();
  expect(argsOf(client, 'retryRecovery')).toEqual([[job.id]]);
  expect(hasText(document.body, '已校验恢复 2 个文件，1 个文件在恢复后被修改，已保留')).toBe(true);
  const row = view.container.querySelector('.set-job-row');
  expect(hasText(row, '已校验完成')).toBe(true);
  expect(hasText(row, '1 个文件在恢复后被修改，已保留')).toBe(true);
  expect(byText(row, '重试')).toBeUndefined();
});

// A job the service was carrying out when it stopped comes back unfinished with its reason.
test('in English an interrupted job and a job that kept changed files say so in English', async () => {
  const [job] = fixture('recoveryJobs').jobs;
  const jobs = [
    {...job, id: 'recovery-3', status: 'error', completedFiles: 96, totalFiles: 400, error: '恢复过程被中断，已完成内容保留，可点击重试继续。'},
    {...job, completedFiles: 7, keptFiles: 1},
  ];
  view = (await openSettings({route: {sub: 'recovery'}, snapshot: SNAPSHOT, lang: 'en', handlers: {recoveryJobs: () => ({jobs})}})).view;
  const [interrupted, kept] = view.container.querySelectorAll('.set-job-row');
  expect(interrupted.querySelector('.message.error').textContent).toBe(
    'The restore was interrupted; what was restored is kept. Click Retry to continue.',
  );
  expect(hasText(interrupted, '96 / 400 files')).toBe(true);
  expect(byText(interrupted, 'Retry')).toBeDefined();
  expect(hasText(kept, '1 file was changed after the restore and kept as it is')).toBe(true);
});

// A recovery point whose record cannot be read is listed as damaged and cannot be chosen; a
// damaged newest point is said to be so, never quietly replaced by an older one.
test.each([
  [
    'zh',
    ['最新的恢复点已损坏，无法读取，不会改用较早的恢复点。请选择较早的恢复点，或重新备份。', '1 个较早的恢复点已损坏，无法读取，不能从中恢复。'],
    '已损坏，无法读取',
  ],
  [
    'en',
    [
      'The newest recovery point is damaged and cannot be read; an earlier point is not used in its place. Choose an earlier recovery point, or back up again.',
      '1 earlier recovery point is damaged and cannot be read; nothing can be restored from it.',
    ],
    'damaged, cannot be read',
  ],
])('in %s damaged recovery points are named and cannot be chosen', async (lang, notes, damagedText) => {
  const [readable] = fixture('listBackupSets').sets;
  const damaged = (id, latest) => ({...readable, id, files: 0, bytes: 0, latest, damaged: true});
  view = (
    await openSettings({
      route: {sub: 'recovery'},
      snapshot: SNAPSHOT,
      lang,
      handlers: {
        listBackupSets: () => ({
          sets: [
            damaged('set-20261202T220005Z-a1b2c3', true),
            {...readable, latest: false},
            damaged('set-20261130T220005Z-d4e5f6', false),
          ],
        }),
      },
    })
  ).view;
  const warnings = Array.from(view.container.querySelectorAll('.message.warning')).map((p) => p.textContent);
  expect(warnings).toEqual(notes);
  const options = Array.from(view.container.querySelectorAll('option')).filter((option) =>
    option.value.startsWith('set-'),
  );
  expect(options.map((option) => [option.disabled, option.textContent.endsWith(damagedText)])).toEqual([
    [true, true],
    [false, false],
    [true, true],
  ]);
});

// A version only a damaged recovery point holds cannot be listed: both version lists of a file,
// the library's and the recovery page's, say how many points they could not read.
const FILE = {path: 'notes/计划.md', name: '计划.md', kind: 'file', size: 2048, modifiedAt: '2026-03-02T08:15:00Z'};
const VERSION = {revisionId: 'rev-0a1b2c3d4e5f6789', createdAt: FILE.modifiedAt, size: 2048, deleted: false};

async function openLibraryVersions(lang, damagedSets) {
  const item = library('lib-b', {syncMode: 'backup', profileId: 'disk'});
  view = (
    await openSettings({
      route: {sub: 'library', libraryId: 'lib-b'},
      snapshot: snapshotOf({libraries: [item], profiles: [connection('disk')]}),
      handlers: {
        listFiles: () => ({path: '', entries: [{...FILE, location: 'backed-up'}]}),
        history: () => ({versions: [{...VERSION, deviceId: 'laptop', current: false}], damagedSets}),
      },
      lang,
    })
  ).view;
  await click(view.container.querySelector('.set-table tbody tr'));
  await click(byText(view.container.querySelector('.set-selection'), lang === 'zh' ? '历史版本' : 'Version history'));
}

async function openRecoveryVersions(lang, damagedSets) {
  view = (
    await openSettings({
      route: {sub: 'recovery'},
      snapshot: SNAPSHOT,
      handlers: {
        listRecoveryFiles: () => ({entries: [{...FILE, revisionId: VERSION.revisionId}], total: 1, nextOffset: null}),
        recoveryHistory: () => ({versions: [{...VERSION, backupSetId: 'set-20261201T220005Z'}], damagedSets}),
      },
      lang,
    })
  ).view;
  await click(byText(view.container, lang === 'zh' ? '版本' : 'Versions', '.set-recovery-files button'));
}

describe.each([
  ['the library’s file history', openLibraryVersions],
  ['the recovery page’s version list', openRecoveryVersions],
])('%s', (_, openVersions) => {
  test.each([
    ['zh', 0, []],
    ['zh', 2, ['有 2 个恢复点已损坏，无法读取，其中的版本没有列出。']],
    ['en', 1, ['1 recovery point is damaged and cannot be read; its versions are not listed.']],
    ['en', 3, ['3 recovery points are damaged and cannot be read; their versions are not listed.']],
  ])('in %s, %i damaged recovery points: the warning above the versions it could read', async (lang, damagedSets, notes) => {
    await openVersions(lang, damagedSets);
    await settle();
    const dialog = document.querySelector('[role="dialog"]');
    expect(Array.from(dialog.querySelectorAll('.message.warning')).map((p) => p.textContent)).toEqual(notes);
    expect(dialog.querySelectorAll('.set-versions li')).toHaveLength(1);
  });
});
