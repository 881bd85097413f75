import {afterEach, beforeEach, expect, test, vi} from 'vitest';
import {act} from 'react';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {FilesTab} from '../src/memory/FilesTab.jsx';
import {FolderTree} from '../src/memory/FolderTree.jsx';
import {resetSnapshotState} from '../src/snapshot.js';
import {deferred, fakeClient, fixture} from './fake-client.js';
import {byText, click, hasText, mount, settle, type} from './render.jsx';

let view = null;

beforeEach(() => {
  setPreference('zh');
  localStorage.clear();
  resetSnapshotState();
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  vi.useRealTimers();
});

const catalogRequests = (client) => client.methodCalls('catalogList').map((call) => call.args.args[0]);

test('a query goes out 250 ms after the last keystroke, by relevance; clearing it asks at once by time', async () => {
  vi.useFakeTimers({toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval']});
  const client = fakeClient();
  installBridge(client.api);
  view = await mount(<FilesTab route={{page: 'memory', tab: 'files'}} />);
  await settle();
  expect(catalogRequests(client)).toHaveLength(1);
  const search = view.container.querySelector('input[type="search"]');
  for (const text of ['索', '索引', '索引 ']) {
    await type(search, text);
    await act(async () => vi.advanceTimersByTimeAsync(100));
  }
  expect(catalogRequests(client)).toHaveLength(1);
  await act(async () => vi.advanceTimersByTimeAsync(150));
  expect(catalogRequests(client)).toHaveLength(2);
  expect(catalogRequests(client)[1]).toMatchObject({query: '索引', sort: 'relevance', offset: 0, limit: 30});
  await type(search, '');
  expect(catalogRequests(client)).toHaveLength(3);
  expect(catalogRequests(client)[2]).toMatchObject({query: '', sort: 'modified'});
});

test('an answer to an older request is dropped when a newer one was sent', async () => {
  const answers = [];
  const client = fakeClient({
    handlers: {
      catalogList: () => {
        const answer = deferred();
        answers.push(answer);
        return answer.promise;
      },
    },
  });
  installBridge(client.api);
  view = await mount(<FilesTab route={{page: 'memory', tab: 'files'}} />);
  await settle();
  const titled = (title) => ({...fixture('catalogList'), items: [{...fixture('catalogList').items[0], title}]});
  answers[0].resolve(titled('第一次'));
  await settle();
  await click(byText(view.container, '知识 4'));
  await click(view.container.querySelector('.chip'));
  expect(answers).toHaveLength(3);
  answers[2].resolve(titled('新的答案'));
  await settle();
  answers[1].resolve(titled('旧的答案'));
  await settle();
  expect(hasText(view.container, '新的答案')).toBe(true);
  expect(hasText(view.container, '旧的答案')).toBe(false);
  expect(catalogRequests(client)[1].category).toBe('knowledge');
  expect(catalogRequests(client)[2].category).toBeUndefined();
});

test('no results: filters can be cleared; an empty catalogue leads to the import', async () => {
  const client = fakeClient({handlers: {catalogList: () => ({...fixture('catalogList'), items: [], total: 0, counts: {}})}});
  installBridge(client.api);
  view = await mount(<FilesTab route={{page: 'memory', tab: 'files'}} />);
  await settle();
  expect(hasText(view.container, '还没有资料')).toBe(true);
  expect(byText(view.container, '去导入')).toBeTruthy();
  await type(view.container.querySelector('input[type="search"]'), 'x');
  await settle();
  await new Promise((resolve) => setTimeout(resolve, 300));
  await settle();
  expect(hasText(view.container, '没有符合条件的资料')).toBe(true);
  await click(byText(view.container, '清除筛选'));
  expect(view.container.querySelector('input[type="search"]').value).toBe('');
});

test('a folder tree 15 levels deep shows the 15th level as a plain entry', async () => {
  // Every folder holds one folder named by its depth below the root.
  const client = fakeClient({
    handlers: {
      catalogDirectory: ({path}) => {
        const depth = path === '' ? 0 : path.split('/').length;
        const child = path === '' ? 'd1' : `${path}/d${depth + 1}`;
        return {path, entries: [{path: child, name: `d${depth + 1}`, kind: 'directory', size: 0, indexState: 'indexed', reason: ''}], total: 1, warnings: []};
      },
    },
  });
  installBridge(client.api);
  view = await mount(
    <FolderTree sources={[{libraryId: 'default', name: '我的资料库', available: true}]} showHidden={false} current={{}} onOpen={() => {}} />,
  );
  for (let level = 0; level < 15; level += 1) {
    const toggles = view.container.querySelectorAll('button.tree-toggle[aria-expanded="false"]');
    await click(toggles[toggles.length - 1]);
    await settle();
  }
  const names = Array.from(view.container.querySelectorAll('.tree-name')).map((node) => node.textContent);
  expect(names[names.length - 1]).toBe('d15');
  const lastRow = Array.from(view.container.querySelectorAll('.tree-row')).pop();
  expect(lastRow.querySelector('button.tree-toggle')).toBeNull();
  expect(view.container.querySelectorAll('button.tree-toggle')).toHaveLength(15);
});

test('folder entries open by their kind and reason', async () => {
  const entries = [
    {path: 'docs', name: 'docs', kind: 'directory', reason: '', indexState: 'indexed'},
    {path: 'a.md', name: 'a.md', kind: 'file', reason: '', indexState: 'indexed', size: 10},
    {path: 'big.bin', name: 'big.bin', kind: 'file', reason: 'too-large', indexState: 'unsupported', size: 10},
    {path: 'ledger.md', name: 'ledger.md', kind: 'file', reason: 'ledger', indexState: 'excluded', size: 10},
    {path: 'away', name: 'away', kind: 'link', reason: 'link', indexState: 'not-indexed', size: 0},
  ];
  const client = fakeClient({handlers: {catalogDirectory: ({path}) => ({path, entries, total: entries.length, warnings: []})}});
  installBridge(client.api);
  view = await mount(<FilesTab route={{page: 'memory', tab: 'files', libraryId: 'default', path: ''}} />);
  await settle();
  const entryButton = (name) => Array.from(view.container.querySelectorAll('.entry-name')).find((node) => node.textContent.endsWith(name));
  expect(entryButton('away').disabled).toBe(true);
  expect(entryButton('big.bin').disabled).toBe(true);
  expect(hasText(view.container, '文件超过阅读上限，请在本机打开')).toBe(true);
  await click(byText(view.container, '本机打开'));
  await click(byText(view.container, '打开专用台账'));
  await settle();
  expect(client.methodCalls('fileAction').map((call) => call.args.args)).toEqual([
    ['default', 'open', 'big.bin'],
    ['default', 'open', 'ledger.md'],
  ]);
  await click(entryButton('docs'));
  await settle();
  const last = client.methodCalls('catalogDirectory').pop().args.args[0];
  expect(last).toMatchObject({libraryId: 'default', path: 'docs', offset: 0, limit: 100});
});

test('“全部” keeps the count of every category while one category is chosen', async () => {
  const counts = {decision: 1, knowledge: 4, note: 2};
  const client = fakeClient({
    handlers: {
      catalogList: ({category}) => ({...fixture('catalogList'), counts, total: category ? counts[category] : 7}),
    },
  });
  installBridge(client.api);
  view = await mount(<FilesTab route={{page: 'memory', tab: 'files'}} />);
  await settle();
  expect(byText(view.container, '全部 7')).toBeTruthy();
  await click(byText(view.container, '知识 4'));
  await settle();
  expect(byText(view.container, '全部 7')).toBeTruthy();
  expect(hasText(view.container, '4 篇')).toBe(true);
});
