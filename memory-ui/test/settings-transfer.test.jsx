import {expect, test, vi} from 'vitest';
import {act} from 'react';
import {deferred, fixture} from './fake-client.js';
import {argsOf, openSettings, settingsTestHooks} from './settings-client.jsx';
import {byText, click, hasText, settle, type} from './render.jsx';

let view = null;
settingsTestHooks();

const PACKAGE = {id: 'import-pkg', items: [{title: '我的第二大脑', action: 'add'}], skippedPrivate: 0, bytes: 4096, package: true};
const advance = (ms) => act(async () => vi.advanceTimersByTimeAsync(ms));

test('while an import runs, the job list is read every 600 ms, one request at a time, and no longer after', async () => {
  vi.useFakeTimers({toFake: ['setInterval', 'clearInterval']});
  const running = deferred();
  const slowJobs = deferred();
  let jobsAsked = 0;
  const opened = await openSettings({
    route: {sub: 'transfer'},
    handlers: {
      chooseImportFiles: () => ['/home/user/会议纪要.md'],
      executeImport: () => running.promise,
      brainJobs: () => {
        jobsAsked += 1;
        return jobsAsked === 2 ? slowJobs.promise : fixture('brainJobs');
      },
    },
  });
  view = opened.view;
  await click(byText(view.container, '选择导入文件'));
  await settle();
  await click(byText(view.container, '预览导入'));
  await settle();
  expect(argsOf(opened.client, 'previewImport')).toEqual([
    [{libraryId: 'lib-a', project: '', format: 'markdown', title: '导入记录', files: ['/home/user/会议纪要.md']}],
  ]);
  await advance(1200);
  expect(jobsAsked).toBe(0); // nothing runs yet

  await click(byText(view.container, '确认导入'));
  await advance(600);
  expect(jobsAsked).toBe(1);
  expect(hasText(view.container, '导入进度：40 / 120')).toBe(true);
  await advance(600);
  expect(jobsAsked).toBe(2);
  await advance(1200); // the second reading is still out: no third meanwhile
  expect(jobsAsked).toBe(2);
  slowJobs.resolve(fixture('brainJobs'));
  await advance(600);
  expect(jobsAsked).toBe(3);

  running.resolve({added: 1, updated: 0, duplicates: 2, skippedPrivate: 0, libraryPath: ''});
  await settle();
  expect(hasText(view.container, '导入完成：新增 1，跳过重复 2')).toBe(true);
  await advance(3000);
  expect(jobsAsked).toBe(3);
});

test('a package asks for its destination folder first; cancelling the choice imports nothing', async () => {
  const folders = [null, '/home/user/恢复'];
  const opened = await openSettings({
    route: {sub: 'transfer'},
    handlers: {
      chooseImportFiles: () => ['/home/user/备份.cairnpkg'],
      previewImport: () => PACKAGE,
      chooseDirectory: () => folders.shift(),
      executeImport: () => ({added: 3, updated: 0, duplicates: 0, skippedPrivate: 0, libraryPath: '/home/user/恢复/我的第二大脑'}),
    },
  });
  view = opened.view;
  await type(view.container.querySelectorAll('select')[1], 'package');
  await click(byText(view.container, '选择导入文件'));
  await settle();
  await click(byText(view.container, '预览导入'));
  await settle();
  await click(byText(view.container, '确认导入'));
  await settle();
  expect(argsOf(opened.client, 'executeImport')).toEqual([]);
  await click(byText(view.container, '确认导入'));
  await settle();
  expect(argsOf(opened.client, 'executeImport')).toEqual([['import-pkg', '/home/user/恢复']]);
  expect(hasText(view.container, '/home/user/恢复/我的第二大脑')).toBe(true);
});

test('the settings page imports a package without asking for a folder', async () => {
  const opened = await openSettings({
    handlers: {chooseImportFiles: () => ['/home/user/备份.cairnpkg'], previewImport: () => PACKAGE},
  });
  view = opened.view;
  await click(byText(view.container, '选择文件'));
  await settle();
  expect(hasText(view.container, '我的第二大脑')).toBe(true);
  await click(byText(view.container, '导入'));
  await settle();
  expect(argsOf(opened.client, 'executeImport')).toEqual([['import-pkg']]);
  expect(argsOf(opened.client, 'chooseDirectory')).toEqual([]);
  expect(hasText(view.container, '资料包已导入为新的资料库。')).toBe(true);
});

test('pasted text marked private is refused and never imported', async () => {
  const opened = await openSettings({
    handlers: {previewImport: () => ({id: 'import-9', items: [], skippedPrivate: 1, bytes: 30, package: false})},
  });
  view = opened.view;
  await click(byText(view.container, '或者粘贴文字'));
  await type(view.container.querySelector('textarea'), '<private>密码 1234</private>');
  await click(byText(view.container, '导入文字'));
  await settle();
  expect(argsOf(opened.client, 'previewImport')).toEqual([
    [{libraryId: 'lib-a', project: '', format: 'markdown', text: '<private>密码 1234</private>', title: '粘贴的内容'}],
  ]);
  expect(hasText(view.container, '这段内容带有私密标记，没有导入。')).toBe(true);
  expect(argsOf(opened.client, 'executeImport')).toEqual([]);
});

test('an export of the chosen libraries lists what was left out', async () => {
  const opened = await openSettings({route: {sub: 'transfer'}});
  view = opened.view;
  await click(byText(view.container, '导出备份包'));
  await settle();
  expect(argsOf(opened.client, 'exportBrain')).toEqual([[{libraryIds: ['lib-a'], includeMedia: false}]]);
  expect(hasText(view.container, '/home/user/Cairn备份包-20261201-100000.cairnpkg')).toBe(true);
  expect(hasText(view.container, 'memory/records/私人.md')).toBe(true);
});

test.each([
  ['zh', {}, '导出资料包', '无法写入所选文件夹“proc”，请选择其他保存位置。'],
  ['en', {}, 'Export package', 'The folder “proc” cannot be written to. Choose another place to save.'],
  ['zh', {sub: 'transfer'}, '导出备份包', '无法写入所选文件夹“proc”，请选择其他保存位置。'],
  ['en', {sub: 'transfer'}, 'Export backup package', 'The folder “proc” cannot be written to. Choose another place to save.'],
])('in %s, an export into a folder that cannot be written names the folder (%j)', async (lang, route, button, shown) => {
  const opened = await openSettings({
    route,
    lang,
    handlers: {
      exportBrain: () => {
        throw '无法写入所选文件夹“proc”，请选择其他保存位置。';
      },
    },
  });
  view = opened.view;
  await click(byText(view.container, button));
  await settle();
  expect(view.container.querySelector('.message.error').textContent).toBe(shown);
});
