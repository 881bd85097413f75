import {expect, test, vi} from 'vitest';
import {act} from 'react';
import {PENDING_KEY, LOG_KEY, readPending} from '../src/settings/pendingCreation.js';
import {deferred} from './fake-client.js';
import {argsOf, library, openSettings, snapshotOf, settingsTestHooks} from './settings-client.jsx';
import {byText, click, hasText, settle} from './render.jsx';

let view = null;
const BEFORE = snapshotOf({libraries: [library('lib-a')]});
const AFTER = snapshotOf({libraries: [library('lib-a'), library('lib-new', {name: '新资料库'})]});

const dialog = () => document.querySelector('[role="dialog"]');
const phases = () => JSON.parse(localStorage.getItem(LOG_KEY) ?? '[]').map((entry) => entry.phase);
const route = () => window.history.state?.quorlMemoryRoute;

async function open(options) {
  const opened = await openSettings(options);
  view = opened.view;
  return opened.client;
}

async function fillFolder() {
  await click(byText(dialog(), '选择'));
  await settle();
}

settingsTestHooks();

test('a refused form leaves no pending record; the record is written just before createLibrary', async () => {
  let heldAtCall = null;
  const client = await open({
    snapshot: BEFORE,
    handlers: {
      chooseDirectory: () => '/home/user/资料/项目笔记',
      createLibrary: () => {
        heldAtCall = readPending();
        return AFTER;
      },
    },
  });
  await click(byText(view.container, '添加文件夹'));
  await click(byText(dialog(), '添加资料库'));
  await settle();
  expect(hasText(dialog(), '请选择已经保存文件的本地目录。')).toBe(true);
  expect(sessionStorage.getItem(PENDING_KEY)).toBeNull();
  expect(argsOf(client, 'createLibrary')).toEqual([]);

  // The next attempt is not told to wait for a creation that never started.
  await fillFolder();
  expect(dialog().querySelector('input').value).toBe('项目笔记');
  await click(byText(dialog(), '添加资料库'));
  await settle();
  expect(argsOf(client, 'createLibrary')).toEqual([
    [{name: '项目笔记', category: 'brain', localPath: '/home/user/资料/项目笔记', profileId: '', syncMode: 'local'}],
  ]);
  expect(heldAtCall).toMatchObject({schema: 1, beforeIds: ['lib-a']});
  expect(phases()).toEqual(['create-started', 'create-replied', 'create-visible']);
});

test('while a creation waits for its answer, adding again only says to wait; then its page opens', async () => {
  const answer = deferred();
  await open({
    snapshot: BEFORE,
    handlers: {chooseDirectory: () => '/home/user/新资料库', createLibrary: () => answer.promise},
  });
  await click(byText(view.container, '添加文件夹'));
  await fillFolder();
  await click(byText(dialog(), '添加资料库'));
  await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'})));
  expect(dialog()).toBeNull();

  await click(byText(view.container, '添加文件夹'));
  expect(hasText(view.container, '上次添加仍在核对，请稍候。')).toBe(true);
  expect(dialog()).toBeNull();

  answer.resolve(AFTER);
  await settle();
  expect(route()).toMatchObject({page: 'settings', sub: 'library', libraryId: 'lib-new'});
  expect(hasText(view.container, '资料库已添加')).toBe(true);
  expect(hasText(view.container, '新资料库')).toBe(true);
  expect(sessionStorage.getItem(PENDING_KEY)).toBeNull();
});

test.each([
  ['the library exists after all', AFTER, true],
  ['nothing was created', BEFORE, false],
])('a refused creation, when %s, is settled from the service’s state', async (_, state, created) => {
  let creating = false;
  await open({
    snapshot: () => (creating ? state : BEFORE),
    handlers: {
      chooseDirectory: () => '/home/user/新资料库',
      createLibrary: () => {
        creating = true;
        return Promise.reject('资料服务连接已断开，请重新打开项目记忆。');
      },
    },
  });
  await click(byText(view.container, '添加文件夹'));
  await fillFolder();
  await click(byText(dialog(), '添加资料库'));
  await settle();
  expect(sessionStorage.getItem(PENDING_KEY)).toBeNull();
  if (created) {
    expect(phases()).toEqual([
      'create-started',
      'create-request-failed',
      'create-confirmed-after-error',
      'create-visible',
    ]);
    expect(route()).toMatchObject({sub: 'library', libraryId: 'lib-new'});
  } else {
    expect(phases()).toEqual(['create-started', 'create-request-failed']);
    expect(hasText(dialog(), '资料服务连接已断开，请重新打开项目记忆。')).toBe(true);
    expect(dialog().querySelector('input').value).toBe('新资料库');
  }
});

function leaveRecord(ageMs) {
  sessionStorage.setItem(
    PENDING_KEY,
    JSON.stringify({schema: 1, operationId: 'op-1', startedAt: Date.now() - ageMs, beforeIds: ['lib-a']}),
  );
}

test('after a reload 10 s into a creation, the library appearing within 20 s more is opened', async () => {
  vi.useFakeTimers({toFake: ['setTimeout', 'clearTimeout', 'Date']});
  leaveRecord(10_000);
  const client = await open({snapshot: BEFORE});
  expect(hasText(view.container, '正在核对上次添加结果，请稍候；完成后会打开资料库。')).toBe(true);
  await act(async () => vi.advanceTimersByTimeAsync(19_000));
  expect(readPending()).not.toBeNull();

  await act(async () => client.emit('memory-change', {...AFTER, revision: {epoch: 'e', sequence: 2}}));
  await settle();
  expect(route()).toMatchObject({sub: 'library', libraryId: 'lib-new'});
  expect(hasText(view.container, '上次添加已完成，已打开该资料库。')).toBe(true);
  expect(readPending()).toBeNull();
  expect(phases()).toEqual(['create-awaiting-after-reload', 'create-restored-after-reload']);
});

test('after a reload, a creation still unconfirmed 30 s after it started is given up', async () => {
  vi.useFakeTimers({toFake: ['setTimeout', 'clearTimeout', 'Date']});
  leaveRecord(10_000);
  await open({snapshot: BEFORE});
  await act(async () => vi.advanceTimersByTimeAsync(20_000));
  await settle();
  expect(hasText(view.container, '上次添加尚未确认完成，请先核对资料库列表，再决定是否重试。')).toBe(true);
  expect(readPending()).toBeNull();
  expect(phases()).toEqual(['create-awaiting-after-reload', 'create-unconfirmed-after-reload']);
  await click(byText(view.container, '添加文件夹'));
  expect(dialog()).not.toBeNull();
});

test('while the service is busy the record is only kept, never taken as created', async () => {
  leaveRecord(1_000);
  await open({snapshot: {...AFTER, running: true}});
  expect(readPending()).not.toBeNull();
  expect(phases()).toEqual([]);
});

test.each([
  [{schema: 2, operationId: 'op', startedAt: 1, beforeIds: []}],
  [{schema: 1, operationId: '', startedAt: 1, beforeIds: []}],
  [{schema: 1, operationId: 'op', startedAt: '1', beforeIds: []}],
  [{schema: 1, operationId: 'op', startedAt: 1, beforeIds: [1]}],
  [{schema: 1, operationId: 'op', startedAt: 1, beforeIds: [], createdId: 7}],
])('a record of the wrong shape is not read back: %j', (record) => {
  sessionStorage.setItem(PENDING_KEY, JSON.stringify(record));
  expect(readPending()).toBeNull();
});
