import {expect, test} from 'vitest';
import {keepLocalOutcome} from '../src/settings/ConflictsPage.jsx';
import {syncOutcome} from '../src/settings/LibraryPage.jsx';
import {argsOf, connection, library, openSettings, snapshotOf, settingsTestHooks} from './settings-client.jsx';
import {deferred} from './fake-client.js';
import {engineDropsDisabledFocus, press, tabs} from './keys.js';
import {byText, click, hasText, settle, type} from './render.jsx';
import {act} from 'react';

let view = null;
settingsTestHooks();

const done = {status: 'idle', lastError: '', lastSync: '2026-12-01T22:00:00Z', counts: {conflicts: 0, uploaded: 7}};

test.each([
  ['a finished backup', {syncMode: 'backup', ...done}, {done: '本轮备份已完成并校验，上传 7 项。'}],
  ['a finished test sync', {syncMode: 'sync', ...done}, {done: '本轮同步已完成。'}],
  [
    'a library waiting for stable files',
    {syncMode: 'backup', ...done, status: 'running', backupTask: {status: 'retrying', sourceWait: true}},
    {pending: '正在等待文件稳定，之后会自动继续备份。'},
  ],
  ['an error', {syncMode: 'backup', ...done, status: 'error', lastError: '备份位置不可用'}, '备份位置不可用'],
  ['a pause', {syncMode: 'backup', ...done, status: 'paused'}, '任务已暂停，本地文件保留。可再次点击重试。'],
  ['a first round never finished', {syncMode: 'backup', ...done, lastSync: ''}, '本轮尚未全部完成，请查看传输记录后重试。'],
  ['a conflict left', {syncMode: 'sync', ...done, counts: {conflicts: 1}}, '本轮尚未全部完成，请查看传输记录后重试。'],
])('synchronising: %s', (_, state, outcome) => {
  const item = {...library('lib-x'), ...state};
  if (typeof outcome === 'string') expect(() => syncOutcome(item)).toThrow(outcome);
  else expect(syncOutcome(item)).toEqual(outcome);
});

const ENTRIES = [
  {path: 'b.md', name: 'b.md', kind: 'file', size: 10, modifiedAt: '', location: 'pending-backup'},
  {path: '知识', name: '知识', kind: 'directory', size: 0, modifiedAt: '', location: 'backed-up', standard: true},
  {path: 'A.md', name: 'A.md', kind: 'file', size: 10, modifiedAt: '', location: 'backed-up'},
  {path: '记忆', name: '记忆', kind: 'directory', size: 0, modifiedAt: '', location: 'backed-up', standard: true},
];

async function openLibrary(handlers = {}, state = {}) {
  const item = {...library('lib-b', {name: '工作库', syncMode: 'backup', profileId: 'disk'}), ...done, ...state};
  const snapshot = snapshotOf({libraries: [item], profiles: [connection('disk')]});
  const opened = await openSettings({
    route: {sub: 'library', libraryId: 'lib-b'},
    snapshot,
    handlers: {listFiles: (id, folder) => ({path: folder, entries: folder ? [] : ENTRIES}), ...handlers},
  });
  view = opened.view;
  return {client: opened.client, snapshot};
}

const rows = () => Array.from(view.container.querySelectorAll('tbody tr')).map((row) => row.cells[0].textContent);

test('files: folders first in Chinese order, then files; the search keeps to the current folder', async () => {
  const {client} = await openLibrary();
  expect(rows()).toEqual(['记忆标准目录', '知识标准目录', 'A.md', 'b.md']);
  expect(view.container.querySelector('tbody tr:nth-child(4)').cells[1].textContent).toBe('本地 · 待备份');
  await type(view.container.querySelector('input[type="search"]'), 'a');
  expect(rows()).toEqual(['A.md']);
  await type(view.container.querySelector('input[type="search"]'), '');
  const folder = view.container.querySelector('tbody tr');
  await act(async () => folder.dispatchEvent(new MouseEvent('dblclick', {bubbles: true})));
  await settle();
  expect(argsOf(client, 'listFiles').at(-1)).toEqual(['lib-b', '记忆']);
  expect(hasText(view.container, '这个文件夹是空的。')).toBe(true);
});

const focused = () => document.activeElement;
const focusText = () => (focused().closest('label') ?? focused()).textContent.trim();
const radioOf = (name) => Array.from(view.container.querySelectorAll('tbody input[type="radio"]')).find((radio) => radio.closest('label').textContent === name);
const chosenRows = () => Array.from(view.container.querySelectorAll('tbody tr.is-selected')).map((row) => row.cells[0].textContent);
const actionsRow = () => view.container.querySelector('tbody .set-selection');

test('the files by keyboard: one radio group, whose Tab stop, arrows and Space choose a row; Tab reaches its actions', async () => {
  await openLibrary({readPreview: () => ({type: 'text', content: '正文'})});
  // Every row's name is a radio button of one group, named by the entry; a plain row claims no
  // selection it cannot announce.
  const radios = Array.from(view.container.querySelectorAll('tbody input[type="radio"]'));
  expect(radios.map((radio) => radio.closest('label').textContent)).toEqual(['记忆', '知识', 'A.md', 'b.md']);
  expect(new Set(radios.map((radio) => radio.name)).size).toBe(1);
  expect(view.container.querySelector('tbody tr[aria-selected]')).toBe(null);

  // From the toolbar, Tab stops once in the list; Space chooses the row, whose actions follow it.
  byText(view.container, '完整回读校验').focus();
  await press('Tab');
  expect(focused()).toBe(radioOf('记忆'));
  expect(actionsRow()).toBe(null);
  await press(' ');
  expect(chosenRows()).toEqual(['记忆标准目录']);
  expect((await tabs(3)).map((stop) => stop.textContent)).toEqual(['进入目录', '本地打开', '历史版本']);

  // The arrows choose another row; its actions take the place after it, and the list stays one
  // stop on the way back.
  radioOf('记忆').focus();
  await press('ArrowDown');
  await press('ArrowDown');
  expect(focused()).toBe(radioOf('A.md'));
  expect(chosenRows()).toEqual(['A.md']);
  expect((await tabs(4)).map((stop) => stop.textContent)).toEqual(['预览', '本地打开', '历史版本', '完整校验']);
  await press('Tab');
  expect(view.container.querySelector('tbody').contains(focused())).toBe(false);
  expect((await tabs(5, {shift: true})).at(-1)).toBe(radioOf('A.md'));
  await press('ArrowUp');
  expect(chosenRows()).toEqual(['知识标准目录']);
  expect(focused()).toBe(radioOf('知识'));
});

test('a test library’s file offers renaming and deleting by keyboard too', async () => {
  const file = {path: '计划.md', name: '计划.md', kind: 'file', size: 3, modifiedAt: '', location: 'both'};
  await openTestLibrary({listFiles: () => ({path: '', entries: [file]})});
  radioOf('计划.md').focus();
  await press(' ');
  expect((await tabs(6)).map((stop) => stop.textContent)).toEqual(['预览', '本地打开', '重命名 / 移动', '历史版本', '完整校验', '删除']);
});

// The last file deleted by keys goes with its row, which the focus was given back to as the
// dialog closed (no row follows it): once the listing without it comes, the row before it takes
// the focus, not the page's body.
test('deleting the last file by keys leaves the focus on the row before it', async () => {
  const files = (paths) => ({path: '', entries: paths.map((path) => ({path, name: path, kind: 'file', size: 1, modifiedAt: '', location: 'both'}))});
  const after = deferred();
  let listing = files(['a.md', 'b.md', 'c.md']);
  await openTestLibrary({listFiles: () => listing, fileAction: () => ({})});
  radioOf('c.md').focus();
  await press(' ');
  const remove = (await tabs(6)).at(-1);
  expect(remove.textContent).toBe('删除');
  await click(remove);
  await settle();
  // The listing read once the file is deleted comes after the dialog has closed.
  listing = after.promise;
  const confirm = byText(document.querySelector('[role="dialog"]'), '删除');
  confirm.focus();
  await click(confirm);
  await settle();
  expect(document.querySelector('[role="dialog"]')).toBe(null);
  after.resolve(files(['a.md', 'b.md']));
  await settle();
  expect(radioOf('c.md')).toBe(undefined);
  expect(focused()).toBe(radioOf('b.md'));
});

test.each([
  ['a file is shown', 'A.md', null, 'A.md'],
  ['a folder is entered, the focus on its first row', '知识', '知识', 'c.md'],
  ['an empty folder is entered, the focus on the way back up', '记忆', '记忆', '上一级'],
])('Enter on a row opens it: %s', async (_, name, listed, focus) => {
  const inside = {path: '知识/c.md', name: 'c.md', kind: 'file', size: 1, modifiedAt: '', location: 'backed-up'};
  const {client} = await openLibrary({
    listFiles: (id, folder) => ({path: folder, entries: folder === '知识' ? [inside] : folder ? [] : ENTRIES}),
    readPreview: () => ({type: 'text', content: '正文'}),
  });
  radioOf(name).focus();
  await press('Enter');
  await settle();
  if (listed === null) {
    const dialog = document.querySelector('[role="dialog"]');
    expect(hasText(dialog, '正文')).toBe(true);
    await press('Escape');
    expect(focused()).toBe(radioOf(name));
    return;
  }
  expect(argsOf(client, 'listFiles').at(-1)).toEqual(['lib-b', listed]);
  expect(focused().getAttribute('aria-label') ?? focusText()).toBe(focus);
});

// "上一级" is disabled once the top is reached, which takes its focus: the row of the folder left
// takes it, not the page's body.
test('going back up to the top by keys puts the focus on the folder just left', async () => {
  const inside = {path: '知识/c.md', name: 'c.md', kind: 'file', size: 1, modifiedAt: '', location: 'backed-up'};
  await openLibrary({listFiles: (id, folder) => ({path: folder, entries: folder === '知识' ? [inside] : ENTRIES})});
  radioOf('知识').focus();
  await press('Enter');
  await settle();
  const up = document.querySelector('button[aria-label="上一级"]');
  up.focus();
  const stopEngine = engineDropsDisabledFocus();
  try {
    await click(up);
    await settle();
    expect(focused()).toBe(radioOf('知识'));
  } finally {
    stopEngine();
  }
});

test('backing a library up reports what its answer says', async () => {
  const failed = {...library('lib-b', {syncMode: 'backup', profileId: 'disk'}), ...done, status: 'error', lastError: '备份位置不可用'};
  const {client, snapshot} = await openLibrary({sync: () => ({...snapshot, libraries: [failed]})});
  await click(byText(view.container, '立即备份'));
  await settle();
  expect(argsOf(client, 'sync')).toEqual([['lib-b']]);
  expect(hasText(view.container, '备份位置不可用')).toBe(true);
  expect(byText(view.container, '重试备份')).toBeTruthy();
});

test('a full check asks first, then verifies the chosen file only', async () => {
  const {client} = await openLibrary({verify: () => ({ok: true, checked: 1, failed: [], message: '已回读校验 1 个文件。'})});
  await click(view.container.querySelector('tbody tr:nth-child(3)'));
  await click(byText(view.container, '完整校验'));
  expect(argsOf(client, 'verify')).toEqual([]);
  await click(byText(document.querySelector('[role="dialog"]'), '开始校验'));
  await settle();
  expect(argsOf(client, 'verify')).toEqual([['lib-b', 'A.md']]);
  expect(hasText(view.container, '已回读校验 1 个文件。')).toBe(true);
});

test.each([
  ['finished', {status: 'idle'}, {done: '已以本地内容继续备份，远端历史保留'}],
  ['waiting', {status: 'idle', backupTask: {status: 'retrying', sourceWait: true}}, {done: '正在等待文件稳定，之后会自动继续备份。'}],
  ['failed without a text', {status: 'error', lastError: ''}, {failed: '已重新检查，但备份仍有未完成内容，请查看传输记录。'}],
  ['failed with a text', {status: 'error', lastError: '空间不足'}, {failed: '空间不足'}],
])('keeping the local content of a backup library: %s', (_, state, outcome) => {
  expect(keepLocalOutcome({...library('lib-b', {syncMode: 'backup'}), ...done, ...state})).toEqual(outcome);
});

test('a test library’s conflict is settled with the chosen version', async () => {
  const item = {...library('lib-t', {name: '测试库', syncMode: 'sync', profileId: 'test'}), ...done};
  const snapshot = snapshotOf({libraries: [item]});
  const opened = await openSettings({route: {sub: 'conflicts'}, snapshot, handlers: {resolve: () => snapshot}});
  view = opened.view;
  expect(hasText(view.container, 'docs/计划.md')).toBe(true);
  await click(byText(view.container, '使用此版本'));
  await settle();
  expect(argsOf(opened.client, 'resolve')).toEqual([['lib-t', 'docs/计划.md', 'rev-1f2e3d4c5b6a79880716']]);
  expect(hasText(view.container, '版本选择已保存')).toBe(true);
});

async function openTestLibrary(handlers = {}) {
  const item = {...library('lib-t', {name: '测试库', syncMode: 'sync', profileId: 'test', category: 'brain'}), ...done};
  const opened = await openSettings({route: {sub: 'library', libraryId: 'lib-t'}, snapshot: snapshotOf({libraries: [item]}), handlers});
  view = opened.view;
  return opened.client;
}

test('a sync interval out of range is refused with its message in the dialog, nothing sent', async () => {
  const client = await openTestLibrary();
  await click(byText(view.container, '设置'));
  const dialog = document.querySelector('[role="dialog"]');
  await click(byText(dialog, '按固定间隔同步'));
  await type(dialog.querySelector('input[type="number"]'), '2000');
  await click(byText(dialog, '保存'));
  await settle();
  expect(hasText(dialog, '同步间隔须为 1 到 1440 分钟。')).toBe(true);
  expect(argsOf(client, 'updateLibrary')).toEqual([]);
});

test('folder management lists the folders of its sync scope in order, whatever order they come in', async () => {
  const folder = (path) => ({path, name: path, kind: 'directory', size: 0, modifiedAt: '', sync: true});
  await openTestLibrary({
    listFiles: () => ({path: '', entries: [folder('memory'), folder('10 交付'), folder('2 素材'), folder('docs'), folder('inbox')]}),
  });
  await click(byText(view.container, '目录管理'));
  await settle();
  const dialog = document.querySelector('[role="dialog"]');
  const listed = Array.from(dialog.querySelectorAll('.set-list .mono')).map((node) => node.textContent);
  expect(listed).toEqual(['2 素材', '10 交付', 'docs', 'inbox', 'memory']);
});

test.each([
  ['zh', ['本机版本', '远端已删除']],
  ['en', ['This computer’s version', 'Deleted remotely']],
])('in %s, conflicting versions are named by their side, never by the service’s code', async (lang, names) => {
  const item = {...library('lib-t', {name: '测试库', syncMode: 'sync', profileId: 'test'}), ...done};
  const version = (kind, revisionId) => ({deviceId: 'laptop', kind, size: 1, createdAt: '2026-12-01T21:00:00Z', revisionId});
  const conflict = {path: 'a.md', localChanged: true, versions: [version('local', 'r-1'), version('remote-deleted', 'r-2')]};
  view = (
    await openSettings({
      route: {sub: 'conflicts'},
      snapshot: snapshotOf({libraries: [item]}),
      handlers: {conflicts: () => ({conflicts: [conflict]})},
      lang,
    })
  ).view;
  const shown = Array.from(view.container.querySelectorAll('.set-versions li')).map((row) => row.children[2].textContent);
  expect(shown).toEqual(names);
});
