import {afterEach, beforeEach, expect, test, vi} from 'vitest';
import {act} from 'react';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {ProjectsPage} from '../src/projects/ProjectsPage.jsx';
import {resetSnapshotState} from '../src/snapshot.js';
import {deferred, fakeClient, fixture} from './fake-client.js';
import {engineDropsDisabledFocus} from './keys.js';
import {byText, click, hasText, mount, settle, type} from './render.jsx';

vi.mock('../src/settings/ProjectLibrary.jsx', () => ({
  ProjectLibrarySection: () => null,
  MyProjects: () => null,
}));

const ENV_A = '0f8fad5b-d9cb-469f-a165-70867728950e';
const ENV_B = '7c9e6679-7425-40de-944b-e07fc1f90ae7';

function library(libraryId, manifestId, name, projects) {
  return {libraryId, name, manifest: {id: manifestId, name, templates: [], projects}, externalProjects: {}};
}

const WORKSPACE = {
  brains: [
    library('one', 'brain-one', '工作库', [
      {id: 'site', name: '官网', status: 'active', path: 'projects/site'},
      {id: 'old', name: '旧项目', status: 'archived', path: 'projects/old'},
    ]),
    library('two', 'brain-two', '个人库', [{id: 'site', name: '官网', status: 'active', path: 'projects/site'}]),
  ],
};

function clientState(platform, overrides = {}) {
  return {
    environments: [
      {id: ENV_A, name: '美国 1', nodeId: 'node-1', running: false},
      {id: ENV_B, name: '日本 1', nodeId: '', running: false},
    ],
    runtime: {platform, protectedLaunch: true},
    apps: ['codex', 'claude-code'],
    copies: [{name: 'codex', version: '1.2.0'}],
    sessions: {},
    ...overrides,
  };
}

let view = null;

async function open({platform = 'macos', grant = {enabled: true, mode: 'propose', clientId: 'grant-1'}, state, handlers = {}} = {}) {
  const client = fakeClient({
    handlers: {
      workspaceState: () => WORKSPACE,
      notebookState: () => fixture('notebookState'),
      projectAgentStatus: () => grant,
      revokeAgentClient: () => fixture('revokeAgentClient'),
      ...handlers,
    },
    commands: {
      state: state ?? (() => clientState(platform)),
      memory_connect: () => fixture('connectProjectAgent'),
      start_environment: () => null,
    },
  });
  installBridge(client.api);
  view = await mount(<ProjectsPage />);
  await settle();
  return client;
}

const select = (label) =>
  Array.from(view.container.querySelectorAll('label.field')).find((field) => field.firstChild.textContent === label)
    .querySelector('select');

beforeEach(() => {
  setPreference('zh');
  localStorage.clear();
  resetSnapshotState();
  window.history.replaceState(null, '', '/memory/index.html#projects');
});
afterEach(async () => {
  await view?.unmount();
  vi.useRealTimers();
});

test('two projects of one name in two libraries are both offered, told apart by library', async () => {
  await open();
  const labels = Array.from(select('项目').options).map((option) => option.textContent);
  expect(labels).toEqual(['官网 · 工作库', '官网 · 个人库']);
  await type(select('项目'), JSON.stringify(['brain-two', 'site']));
  expect(localStorage.getItem('quorl.memory.current-project')).toBe('["brain-two","site"]');
});

test('on another platform nothing is connected or launched; an existing grant can be revoked', async () => {
  const client = await open({platform: 'macos'});
  await type(select('浏览器环境'), ENV_A);
  await settle();
  expect(hasText(view.container, '当前平台暂不支持在此环境中接入所选命令行客户端。')).toBe(true);
  expect(byText(view.container, '授权接入').disabled).toBe(true);
  expect(byText(view.container, '启动已授权的 AI').disabled).toBe(true);
  expect(hasText(view.container, '读取并提交记忆建议')).toBe(true);
  expect(view.container.textContent.match(/项目权限/g)).toHaveLength(1);
  await click(byText(view.container, '撤销授权'));
  await settle();
  expect(client.methodCalls('revokeAgentClient')[0].args.args).toEqual(['grant-1']);
  expect(client.commandCalls('memory_connect')).toHaveLength(0);
  expect(client.commandCalls('start_environment')).toHaveLength(0);
  expect(hasText(view.container, '已撤销这份项目授权。')).toBe(true);
});

// Every control of the project block is disabled while a call works: the block holds the focus
// meanwhile, not the page's body, and gives it back once the call is done.
test('revoking by keys keeps the focus in the project block, then gives it back', async () => {
  const revoked = deferred();
  await open({handlers: {revokeAgentClient: () => revoked.promise}});
  await type(select('浏览器环境'), ENV_A);
  await settle();
  const stopEngine = engineDropsDisabledFocus();
  try {
    const block = view.container.querySelector('.quorl-continue');
    byText(block, '撤销授权').focus();
    expect(document.activeElement).toBe(byText(block, '撤销授权'));
    await click(byText(block, '撤销授权'));
    expect(byText(block, '撤销授权').disabled).toBe(true);
    expect(document.activeElement).toBe(block);
    revoked.resolve(fixture('revokeAgentClient'));
    await settle();
    expect(hasText(view.container, '已撤销这份项目授权。')).toBe(true);
    expect(document.activeElement).toBe(byText(block, '撤销授权'));
  } finally {
    stopEngine();
  }
});

test('where agents can be connected: connect with the chosen mode, launch with the grant’s own', async () => {
  const client = await open({platform: 'windows', grant: {enabled: true, mode: 'read', clientId: 'grant-1'}});
  await type(select('浏览器环境'), ENV_A);
  await type(select('授予权限'), 'propose');
  await settle();
  expect(hasText(view.container, '启动时将核验当前环境的网络保护。')).toBe(true);
  const statesBefore = client.commandCalls('state').length;
  await click(byText(view.container, '授权接入'));
  await settle();
  expect(client.commandCalls('memory_connect')[0].args).toEqual({
    environmentId: ENV_A,
    clientId: 'codex',
    libraryId: 'one',
    projectId: 'site',
    mode: 'propose',
  });
  expect(client.commandCalls('state').length).toBeGreaterThan(statesBefore);
  await click(byText(view.container, '启动已授权的 AI'));
  await settle();
  expect(client.commandCalls('memory_connect')[1].args.mode).toBe('read');
  expect(client.commandCalls('start_environment')[0].args).toEqual({id: ENV_A, client: 'codex', lang: 'zh', open: null});
});

test('an environment without a node, or already running, cannot launch', async () => {
  const client = await open({
    platform: 'windows',
    state: () => clientState('windows', {sessions: {[ENV_A]: {running: true}}}),
  });
  for (const environment of [ENV_A, ENV_B]) {
    await type(select('浏览器环境'), environment);
    await settle();
    expect(byText(view.container, '启动已授权的 AI').disabled).toBe(true);
    expect(hasText(view.container, '启动条件尚未全部满足，请在环境管理中检查。')).toBe(true);
  }
  expect(client.commandCalls('start_environment')).toHaveLength(0);
});

test('the address’s environment is stored for the current project once per history entry', async () => {
  window.history.replaceState(null, '', `/memory/index.html?environment=${ENV_B}#projects`);
  await open();
  const key = `quorl.memory.environment.${JSON.stringify(['brain-one', 'site'])}`;
  expect(localStorage.getItem(key)).toBe(ENV_B);
  expect(window.history.state.quorlMemoryEnvironmentApplied).toBe(true);
  await type(select('浏览器环境'), ENV_A);
  await view.unmount();
  view = await mount(<ProjectsPage />); // back on the same entry: not applied again
  await settle();
  expect(localStorage.getItem(key)).toBe(ENV_A);
  expect(select('浏览器环境').value).toBe(ENV_A);
});

test('state is read every 15 s and on focus, and only the newest answer counts', async () => {
  vi.useFakeTimers({toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout']});
  const answers = [];
  const client = await open({
    state: () => {
      const answer = deferred();
      answers.push(answer);
      return answer.promise;
    },
  });
  answers[0].resolve(clientState('macos'));
  await settle();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(15000);
  });
  expect(client.commandCalls('state')).toHaveLength(2);
  await act(async () => {
    window.dispatchEvent(new Event('focus'));
  });
  expect(client.commandCalls('state')).toHaveLength(3);
  answers[2].resolve(clientState('macos', {environments: [{id: ENV_A, name: '最新', nodeId: 'n', running: false}]}));
  await settle();
  answers[1].resolve(clientState('macos', {environments: [{id: ENV_A, name: '过时', nodeId: 'n', running: false}]}));
  await settle();
  const names = Array.from(select('浏览器环境').options).map((option) => option.textContent);
  expect(names).toContain('最新');
  expect(names).not.toContain('过时');
});

test('a grant answer asked for another selection is never shown for this one', async () => {
  const slow = deferred();
  const grants = {[ENV_A]: () => slow.promise, [ENV_B]: () => new Promise(() => {})};
  const client = await open();
  client.handlers.projectAgentStatus = (request) => grants[request.environmentId]();
  await type(select('浏览器环境'), ENV_A);
  await type(select('浏览器环境'), ENV_B);
  slow.resolve({enabled: true, mode: 'propose', clientId: 'grant-a'});
  await settle();
  expect(hasText(view.container, '待核对')).toBe(true);
  expect(byText(view.container, '撤销授权').disabled).toBe(true);
});

test('a failed state hides environment data and says why', async () => {
  await open({state: () => Promise.reject('请先登录并解锁账号工作区')});
  expect(hasText(view.container, '请先登录并解锁账号工作区')).toBe(true);
  expect(select('浏览器环境').disabled).toBe(true);
});
