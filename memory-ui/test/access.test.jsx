import {afterEach, beforeEach, expect, test, vi} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {AccessPage} from '../src/access/AccessPage.jsx';
import {offerSnapshot, resetSnapshotState} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {byText, click, hasText, mount, settle} from './render.jsx';

let view = null;
const copied = [];

beforeEach(() => {
  setPreference('zh');
  resetSnapshotState();
  offerSnapshot(fixture('snapshot'));
  copied.length = 0;
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: {writeText: async (text) => copied.push(text)},
  });
});
afterEach(async () => view?.unmount());

function accessWith(clients, connections) {
  const base = fixture('agentAccess');
  return {...base, clients, connection: {clients: connections}};
}

const HARNESS = {id: 'harness', name: 'DeepSeek Harness', configuration: '{"harness": true}', note: '重新打开 Harness。', status: 'ready'};

async function open(handlers) {
  const client = fakeClient({handlers});
  installBridge(client.api);
  view = await mount(<AccessPage />);
  await settle();
  return client;
}

test('a connected client shows its last use, and its last failure when that is newer', async () => {
  await open();
  expect(hasText(view.container, '✓ 已接入 · 最近使用')).toBe(true);
  const failing = fixture('agentAccess');
  failing.clients[0].lastFailure = {at: '2025-06-02T00:00:00.000Z', errorCode: 'SESSION_NOT_FOUND'};
  await view.unmount();
  await open({agentAccess: () => failing});
  expect(hasText(view.container, '最近一次调用没有成功：没有在本机的 Claude Code 或 Codex 会话记录里找到导入标记，对话未保存。')).toBe(true);
  expect(hasText(view.container, '未在本机找到，装好后再点')).toBe(true); // Codex
});

test('copying a disabled hand-made client’s configuration leaves it disabled and says how to enable it', async () => {
  const disabled = {...fixture('agentAccess').clients[0], id: 'agent-h', name: 'DeepSeek Harness', enabled: false};
  const state = accessWith([disabled], [HARNESS]);
  const client = await open({agentAccess: () => state, saveAgentClient: vi.fn(() => state), selectAgentClient: vi.fn(() => state)});
  await click(byText(view.container, '复制 DeepSeek Harness 配置'));
  await settle();
  expect(client.methodCalls('saveAgentClient')).toHaveLength(0);
  expect(client.methodCalls('selectAgentClient')).toHaveLength(0);
  expect(copied).toEqual([]);
  expect(hasText(view.container, '“DeepSeek Harness”已停用。请先在“自定义权限”中启用它，再复制配置。')).toBe(true);
});

test('copying a hand-made client that does not exist yet creates it with the default profile', async () => {
  const created = {...fixture('agentAccess').clients[0], id: 'agent-h', name: 'DeepSeek Harness', enabled: true};
  const after = accessWith([created], [HARNESS]);
  const client = await open({
    agentAccess: () => accessWith([], [HARNESS]),
    saveAgentClient: () => after,
    selectAgentClient: () => after,
  });
  await click(byText(view.container, '复制 DeepSeek Harness 配置'));
  await settle();
  const profile = client.methodCalls('saveAgentClient')[0].args.args[0];
  expect(profile).toMatchObject({name: 'DeepSeek Harness', enabled: true, mode: 'propose', projectAccess: {mode: 'all', includeGlobal: true}});
  expect(profile.choices).toEqual([{libraryId: 'default', scopes: ['skills', 'knowledge', 'memory']}]);
  expect(client.methodCalls('selectAgentClient')[0].args.args).toEqual(['agent-h']);
  expect(copied).toEqual(['{"harness": true}']);
  expect(hasText(view.container, 'DeepSeek Harness 配置已复制。重新打开 Harness。')).toBe(true);
});

test('before the clients are known, Claude Code and Codex are assumed and being checked', async () => {
  const client = await open({agentClientsAvailable: () => new Promise(() => {})});
  expect(byText(view.container, '接入', 'button')).toBeTruthy();
  expect(hasText(view.container, '正在检测…')).toBe(true);
  expect(hasText(view.container, 'Codex')).toBe(true);
  expect(client.methodCalls('agentAccess')).toHaveLength(1);
});

test('the copyable instructions appear once a shown client may suggest; the import marker is fresh', async () => {
  await open();
  expect(hasText(view.container, '保存当前对话')).toBe(true);
  await click(view.container.querySelector('.instruction button'));
  await settle();
  expect(copied[0]).toMatch(/导入标记：cairn-[0-9a-f-]{36}/);
  expect(copied[0]).toContain('import_conversation');
});
