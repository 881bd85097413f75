// A control pressed by the keyboard that is disabled while it works, or goes in the redraw after
// it, never leaves the focus on the page's body: the block around it holds the focus meanwhile,
// and gives it back to the control once enabled, or to what took its place.
import {afterEach, beforeEach, expect, test, vi} from 'vitest';
import {act} from 'react';
import {installBridge} from '../src/bridge.js';
import {AccessPage} from '../src/access/AccessPage.jsx';
import {offerSnapshot, resetSnapshotState} from '../src/snapshot.js';
import {deferred, fakeClient, fixture} from './fake-client.js';
import {engineDropsDisabledFocus, press} from './keys.js';
import {byText, click, mount, settle, type} from './render.jsx';
import {connection, library, openSettings, settingsTestHooks, snapshotOf} from './settings-client.jsx';

settingsTestHooks();

let view = null;
let stopEngine = () => {};
let scrolled = null;
beforeEach(() => {
  scrolled = vi.spyOn(Element.prototype, 'scrollIntoView');
});
afterEach(async () => {
  stopEngine();
  await view?.unmount();
  view = null;
  vi.restoreAllMocks();
});

const focused = () => document.activeElement;

const backedUp = (id, profileId) =>
  library(id, {
    syncMode: 'backup',
    profileId,
    backupTask: {status: 'complete', sourceWait: false, nextRunAt: '', retryAt: '', lastSuccessAt: '2026-12-01T22:00:00Z'},
  });

const BACKED = snapshotOf({libraries: [backedUp('lib-b', 'disk')], profiles: [connection('disk')]});

const titled = (title) => () =>
  Array.from(document.querySelectorAll('section.set-section')).find((element) => element.querySelector('h2')?.textContent === title);
const accessEditor = () => document.querySelector('.access-editor-body');

async function settingsWith(snapshot, handlers) {
  view = (await openSettings({snapshot, handlers})).view;
  for (const block of document.querySelectorAll('details')) block.open = true;
  await settle();
}

async function libraryPageWith(handlers) {
  const opened = await openSettings({
    route: {sub: 'library', libraryId: 'lib-b'},
    snapshot: BACKED,
    handlers: {snapshot: () => BACKED, listFiles: () => ({path: '', entries: []}), ...handlers},
  });
  view = opened.view;
  await settle();
}
const libraryActions = () => document.querySelector('.set-library-actions');

async function accessPageWith(handlers) {
  resetSnapshotState();
  offerSnapshot(fixture('snapshot'));
  installBridge(fakeClient({handlers}).api);
  view = await mount(<AccessPage />);
  await settle();
  document.querySelector('details.access-editor').open = true;
}

const TWO_AGENTS = (() => {
  const access = fixture('agentAccess');
  return {...access, clients: [access.clients[0], {...access.clients[0], id: 'agent-second', name: 'Second'}]};
})();

// Each case: the page, the control pressed (a button by its text, or the agent select), how it is
// pressed, the block that holds the focus while it works, the call that keeps it busy, and the
// control that has the focus once the answer came.
const BUSY = [
  {
    control: '立即备份',
    page: (handlers) => settingsWith(BACKED, {snapshot: () => BACKED, ...handlers}),
    block: titled('备份'),
    call: 'backupCloudLibraries',
    answer: BACKED,
    after: '立即备份',
  },
  {
    control: '立即备份配置',
    page: (handlers) => settingsWith(snapshotOf(), handlers),
    block: titled('配置备份与回退'),
    call: 'createConfigurationBackup',
    answer: fixture('configurationBackups'),
    after: '立即备份配置',
  },
  {
    control: '保存权限',
    page: accessPageWith,
    block: accessEditor,
    call: 'saveAgentClient',
    answer: fixture('agentAccess'),
    after: '保存权限',
  },
  {
    control: '撤销访问',
    page: accessPageWith,
    block: accessEditor,
    call: 'revokeAgentClient',
    answer: fixture('agentAccess'),
    after: '撤销访问',
  },
  {
    control: 'select',
    page: (handlers) => accessPageWith({agentAccess: () => TWO_AGENTS, ...handlers}),
    block: accessEditor,
    call: 'selectAgentClient',
    answer: {...TWO_AGENTS, selectedClientId: 'agent-second'},
    press: async (select) => type(select, 'agent-second'),
    after: 'select',
  },
  {
    control: '立即备份',
    page: libraryPageWith,
    block: libraryActions,
    call: 'sync',
    answer: BACKED,
    after: '立即备份',
  },
  {
    control: '打开目录',
    page: libraryPageWith,
    block: libraryActions,
    call: 'fileAction',
    answer: {},
    after: '打开目录',
  },
  {
    control: '接入',
    page: accessPageWith,
    block: () => Array.from(document.querySelectorAll('.client-card')).find((card) => byText(card, '接入')),
    call: 'connectAgent',
    answer: fixture('agentAccess'),
    after: '接入',
  },
  {
    control: '导入',
    page: (handlers) => settingsWith(snapshotOf(), {chooseImportFiles: () => ['/home/user/notes.md'], ...handlers}),
    prepare: async () => click(byText(titled('导入文件')(), '选择文件')),
    block: titled('导入文件'),
    call: 'executeImport',
    answer: fixture('executeImport'),
    // The preview goes with its buttons: the control before it takes the focus.
    after: '或者粘贴文字',
  },
  {
    control: '导入文字',
    page: (handlers) => settingsWith(snapshotOf(), handlers),
    prepare: async () => {
      await click(byText(titled('导入文件')(), '或者粘贴文字'));
      await type(titled('导入文件')().querySelector('textarea'), '# 会议纪要');
    },
    block: titled('导入文件'),
    call: 'previewImport',
    refusal: '这段内容带有私密标记，没有导入。',
    after: '导入文字',
  },
];

const controlIn = (block, name) => (name === 'select' ? block.querySelector('select') : byText(block, name));

test.each(BUSY.map((entry) => [entry.control, entry]))(
  'while “%s” works its block holds the focus, in view, then gives it back',
  async (_, {page, prepare, block, call, answer, refusal, press: pressOn, after}) => {
    const work = deferred();
    await page({[call]: () => work.promise});
    await prepare?.();
    stopEngine = engineDropsDisabledFocus();
    const holder = block();
    const control = controlIn(holder, _);
    // Return on the focused control (the select: ↑, which chooses the agent before it).
    control.focus();
    if (pressOn) await pressOn(control);
    else await click(control);
    expect(control.disabled).toBe(true);
    expect(focused()).toBe(holder);
    expect(holder.tabIndex).toBe(-1);
    expect(scrolled.mock.contexts.at(-1)).toBe(holder);

    if (refusal) work.reject(refusal);
    else work.resolve(answer);
    await settle();
    expect(focused()).toBe(controlIn(block(), after));
  },
);

test('“导入文字” done keeps the focus on its block while the emptied field leaves it disabled', async () => {
  await settingsWith(snapshotOf(), {});
  const block = titled('导入文件')();
  await click(byText(block, '或者粘贴文字'));
  await type(block.querySelector('textarea'), '# 会议纪要');
  stopEngine = engineDropsDisabledFocus();
  byText(block, '导入文字').focus();
  await click(byText(block, '导入文字'));
  await settle();
  expect(block.querySelector('textarea').value).toBe('');
  expect(byText(block, '导入文字').disabled).toBe(true);
  expect(focused()).toBe(block);
  // The next Tab goes on from the block, into it.
  await press('Tab');
  expect(focused()).toBe(byText(block, '选择文件'));
});

test('saving “设置备份” by keys: the focus follows the section redrawn as the backed-up view', async () => {
  const before = snapshotOf({libraries: [library('lib-l1')]});
  const saved = {...before, profiles: [connection('disk')]};
  const attached = deferred();
  await settingsWith(before, {
    chooseDirectory: () => '/media/usb',
    saveProfile: () => saved,
    attachBackup: () => attached.promise,
  });
  const section = titled('备份')();
  byText(section, '设置备份').focus();
  await click(byText(section, '设置备份'));
  await settle();
  const dialog = document.querySelector('[role="dialog"]');
  await click(byText(dialog, '本地文件夹或移动硬盘'));
  await click(byText(dialog, '选择'));
  await settle();
  dialog.querySelector('input').focus();
  await act(async () => dialog.querySelector('form').requestSubmit());
  await settle();
  // The dialog went with the view it was opened from; "一起备份" took the opener's place...
  expect(document.querySelector('[role="dialog"]')).toBe(null);
  expect(focused()).toBe(byText(section, '一起备份'));
  // ...and goes once the library has joined: the button now first in the section takes the focus.
  attached.resolve(snapshotOf({libraries: [backedUp('lib-l1', 'disk')], profiles: [connection('disk')]}));
  await settle();
  expect(byText(section, '一起备份')).toBe(undefined);
  expect(focused()).toBe(byText(section, '立即备份'));
});
