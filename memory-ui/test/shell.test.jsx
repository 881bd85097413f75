import {afterEach, beforeEach, expect, test} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {ReadFailures} from '../src/shell/ReadFailures.jsx';
import {Sidebar} from '../src/shell/Sidebar.jsx';
import {StatusBar} from '../src/shell/StatusBar.jsx';
import {requestSnapshot, resetSnapshotState} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {byText, click, hasText, mount, settle} from './render.jsx';

let view = null;
beforeEach(() => {
  setPreference('zh');
  localStorage.clear();
  resetSnapshotState();
});
afterEach(async () => view?.unmount());

test('a failed snapshot read becomes the page error line, which the user can close', async () => {
  installBridge(fakeClient({handlers: {snapshot: () => Promise.reject('资料服务已关闭，请重新打开项目；如有保存操作，请先核对记录。')}}).api);
  view = await mount(<ReadFailures />);
  await requestSnapshot().catch(() => {});
  await settle();
  expect(hasText(view.container, '资料服务已关闭')).toBe(true);
  await click(view.container.querySelector('.page-error button'));
  expect(view.container.querySelector('.page-error')).toBeNull();
});

test('the sidebar leaves for the workspace sections and keeps its collapse and language', async () => {
  installBridge(fakeClient().api);
  window.history.replaceState(null, '', '/memory/index.html?environment=env-1#projects');
  view = await mount(<Sidebar />);
  const labels = Array.from(view.container.querySelectorAll('#nav button')).map((button) => button.textContent);
  expect(labels).toEqual(['首页', '环境', '节点', '网络', '日志', '设置', '记忆']);
  expect(view.container.querySelector('[data-memory-page=projects]').getAttribute('aria-current')).toBe('page');
  await click(byText(view.container, 'English'));
  expect(localStorage.getItem('quorl.language')).toBe('en');
  expect(view.container.querySelector('#nav button').textContent).toBe('Home');
  await click(view.container.querySelector('#collapse'));
  expect(localStorage.getItem('workspace.sidebarCollapsed')).toBe('1');
  expect(view.container.querySelector('#language')).toBeNull();
  expect(view.container.querySelector('#collapse').textContent).toBe('›');
});

test.each([
  ['nodes', null, '../index.html?section=nodes'],
  ['environments', null, '../index.html?section=environments&environment=env-1'],
  ['environments', 'env 2', '../index.html?section=environments&environment=env%202'],
  ['home', null, '../index.html?section=home'],
])('section %s (environment %s) is opened as %s', async (section, environment, address) => {
  const {sectionAddress} = await import('../src/navigation.js');
  expect(sectionAddress(section, environment, '?environment=env-1')).toBe(address);
});

test('in English the status line shows a restore stopped at a content missing from the backup in English', async () => {
  const logs = [
    {id: 'log-1', time: '2026-12-01T09:00:00Z', level: 'error', message: '恢复尚未完成：a3.md：备份内容缺失，无法读取此版本。'},
  ];
  installBridge(fakeClient({handlers: {snapshot: () => ({...fixture('snapshot'), logs, running: false})}}).api);
  setPreference('en');
  view = await mount(<StatusBar />);
  await requestSnapshot();
  await settle();
  expect(view.container.querySelector('.quorl-statusbar').firstElementChild.textContent).toBe(
    'Restore not finished: a3.md: The backed-up content is missing, so this version cannot be read.',
  );
});

test('in English the status line shows a service line it has no English for as written, red when it failed', async () => {
  const line = '本轮同步没有完成：新的说法';
  const logs = [
    {id: 'log-1', time: '2026-12-01T08:00:00Z', level: 'success', message: '本地工作区就绪'},
    {id: 'log-2', time: '2026-12-01T09:00:00Z', level: 'error', message: line},
  ];
  installBridge(fakeClient({handlers: {snapshot: () => ({...fixture('snapshot'), logs, running: false})}}).api);
  setPreference('en');
  view = await mount(<StatusBar />);
  await requestSnapshot();
  await settle();
  const bar = view.container.querySelector('.quorl-statusbar');
  expect(bar.firstElementChild.textContent).toBe(line);
  expect(bar.classList.contains('is-error')).toBe(true);
});
