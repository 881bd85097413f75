import {expect, test} from 'vitest';
import {backupOutcome} from '../src/settings/backupActions.js';
import {argsOf, connection, library, openSettings, snapshotOf, settingsTestHooks} from './settings-client.jsx';
import {byText, click, hasText, settle, type} from './render.jsx';

let view = null;
settingsTestHooks();

const section = () =>
  Array.from(view.container.querySelectorAll('section.set-section')).find(
    (element) => element.querySelector('h2')?.textContent === '备份',
  );

const backedUp = (id, profileId, task = {}) =>
  library(id, {
    syncMode: 'backup',
    profileId,
    backupTask: {status: 'complete', sourceWait: false, nextRunAt: '', retryAt: '', lastSuccessAt: '2026-12-01T22:00:00Z', ...task},
  });

test('“一起备份” joins the local-only libraries to the connection shown, not the first backup connection', async () => {
  const snapshot = snapshotOf({
    libraries: [backedUp('lib-b', 'disk-2'), library('lib-l1'), library('lib-l2')],
    profiles: [connection('disk-1', {name: '旧硬盘'}), connection('disk-2', {name: '新硬盘'})],
  });
  const opened = await openSettings({snapshot, handlers: {attachBackup: () => snapshot}});
  view = opened.view;
  expect(section().textContent).toContain('新硬盘');
  expect(section().textContent).not.toContain('旧硬盘');
  expect(hasText(section(), '2 个资料库仅保存在本机。')).toBe(true);
  await click(byText(section(), '一起备份'));
  await settle();
  expect(argsOf(opened.client, 'attachBackup')).toEqual([
    ['lib-l1', 'disk-2'],
    ['lib-l2', 'disk-2'],
  ]);
  expect(hasText(view.container, '已加入备份，每天 22:00 自动备份。')).toBe(true);
});

test('setting up a backup saves a folder connection, attaches every local-only library to it and says so', async () => {
  const before = snapshotOf({libraries: [library('lib-l1'), library('lib-l2')]});
  let saved = null;
  const opened = await openSettings({
    snapshot: before,
    handlers: {
      chooseDirectory: () => '/media/usb',
      saveProfile: (form) => {
        saved = form;
        return {...before, profiles: [connection(form.id)]};
      },
      attachBackup: () => before,
    },
  });
  view = opened.view;
  expect(hasText(section(), '还没有备份。')).toBe(true);
  await click(byText(section(), '设置备份'));
  const dialog = document.querySelector('[role="dialog"]');
  await click(byText(dialog, '本地文件夹或移动硬盘'));
  await click(byText(dialog, '保存连接'));
  expect(hasText(dialog, '请选择备份位置。')).toBe(true);
  await click(byText(dialog, '选择'));
  await settle();
  await click(byText(dialog, '保存连接'));
  await settle();
  expect(saved).toMatchObject({name: '我的云端备份', kind: 'local', scope: 'backup', localRoot: '/media/usb'});
  expect(saved).not.toHaveProperty('accessKeySecret');
  expect(argsOf(opened.client, 'attachBackup')).toEqual([
    ['lib-l1', saved.id],
    ['lib-l2', saved.id],
  ]);
  expect(hasText(view.container, '已加入备份，每天 22:00 自动备份。')).toBe(true);
});

test('an object-storage connection needs its keys unless they are saved already, and trims them', async () => {
  let saved = null;
  const editing = connection('oss-1', {kind: 'oss', region: 'oss-cn-shenzhen', bucket: 'b', hasCredentials: true});
  const snapshot = snapshotOf({libraries: [backedUp('lib-b', 'oss-1')], profiles: [editing]});
  const opened = await openSettings({
    route: {sub: 'cloud-backup'},
    snapshot,
    handlers: {saveProfile: (form) => ((saved = form), snapshot)},
  });
  view = opened.view;
  await click(byText(view.container, '添加云端连接'));
  let dialog = document.querySelector('[role="dialog"]');
  await type(dialog.querySelectorAll('input')[2], 'my-bucket');
  await click(byText(dialog, '保存连接'));
  expect(hasText(dialog, '请填写 AccessKey ID 和 AccessKey Secret。')).toBe(true);
  await click(byText(dialog, '取消'));

  await click(byText(view.container, '编辑连接'));
  dialog = document.querySelector('[role="dialog"]');
  await type(dialog.querySelector('input[type="password"]'), '  secret  ');
  await click(byText(dialog, '保存连接'));
  await settle();
  expect(saved).toMatchObject({id: 'oss-1', kind: 'oss', scope: 'backup', prefix: 'recallory-backups/my-workspace/'});
  expect(saved.accessKeySecret).toBe('secret');
  expect(saved).not.toHaveProperty('accessKeyId');
});

test.each([
  ['all finished', [{}, {}, {}], '已完成 3 个资料库的云端备份。'],
  ['one paused', [{}, {status: 'paused'}, {}], null],
  ['one whose task paused', [{}, {backupTask: {status: 'paused'}}, {}], null],
  ['one failed', [{}, {status: 'error', lastError: '连接超时'}, {}], '备份任务已结束，请查看各资料库的完成或等待状态。'],
  ['one waiting for its files', [{}, {backupTask: {status: 'retrying', sourceWait: true}}, {}], '备份任务已结束，请查看各资料库的完成或等待状态。'],
])('a backup of three libraries, %s, ends with its notice', (_, changes, notice) => {
  const libraries = changes.map((change, index) => {
    const item = backedUp(`lib-${index}`, 'disk');
    return {...item, ...change, backupTask: {...item.backupTask, ...(change.backupTask ?? {})}};
  });
  expect(backupOutcome({libraries}, ['lib-0', 'lib-1', 'lib-2'])).toBe(notice);
});

test.each([
  ['waits for stable files', {status: 'idle', backupTask: {status: 'retrying', sourceWait: true}}, '等待文件稳定'],
  ['waits to retry', {status: 'error', backupTask: {status: 'retrying', sourceWait: false}}, '等待自动重试'],
  ['failed', {status: 'error', backupTask: {status: 'error'}}, '备份未完成'],
])('the settings page shows a library that %s as such', async (_, changes, text) => {
  const item = backedUp('lib-b', 'disk');
  const snapshot = snapshotOf({
    libraries: [{...item, ...changes, backupTask: {...item.backupTask, ...changes.backupTask}}],
    profiles: [connection('disk')],
  });
  view = (await openSettings({snapshot})).view;
  expect(section().querySelector('.set-facts').textContent).toContain(text);
});
