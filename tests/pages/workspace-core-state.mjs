// A client state as the native side answers `state`, and the page helpers the workspace-core
// tests share.
import { usePages } from './harness.mjs';

export const ENV_US = 'aaaaaaaa-1111-4111-8111-111111111111';
export const ENV_JP = 'bbbbbbbb-2222-4222-8222-222222222222';
export const ENV_NO_NODE = 'cccccccc-3333-4333-8333-333333333333';
export const NODE_US = 'dddddddd-4444-4444-8444-444444444444';
export const NODE_JP = 'eeeeeeee-5555-4555-8555-555555555555';
export const PLATFORM = 'ffffffff-6666-4666-8666-666666666666';
export const CHANNEL = '99999999-7777-4777-8777-777777777777';

function environment(id, name, region, nodeId, locale) {
  return {
    id, name, region, nodeId, locale, windowWidth: 1280, windowHeight: 820, deviceScale: '',
    colorScheme: 'system', running: false, profileDir: `/w/Profiles/${id}`, backups: [],
  };
}

// Launching is available, the host is bound, the browser copy is prepared; two environments
// with nodes and one without, a platform and a channel.
export function clientState(changes = {}) {
  const base = {
    version: '0.9.2（预览）',
    workspace: '/w',
    core: '/opt/quorl/bin/quorl',
    runtime: {
      platform: 'macos', browserPreparation: true, protectionSetup: true, nativeControl: true,
      protectedLaunch: true, unavailableReason: null,
    },
    proxyCore: null,
    bundledCore: true,
    copies: [
      { name: 'chrome', label: 'Google Chrome', kind: 'desktop', version: '126.0' },
      { name: 'claude-code', label: 'Claude Code', kind: 'cli', version: '' },
      { name: 'codex', label: 'Codex', kind: 'cli', version: null },
    ],
    apps: ['claude-code', 'codex'],
    nodes: [
      { id: NODE_US, name: 'US exit', region: 'us', kind: 'socks5', host: '127.0.0.1', port: 1080, usedBy: ['Shop US'] },
      { id: NODE_JP, name: 'JP exit', region: 'jp', kind: 'http', host: '127.0.0.2', port: 8080, usedBy: ['Shop JP'] },
    ],
    environments: [
      environment(ENV_US, 'Shop US', 'us', NODE_US, 'en-US'),
      environment(ENV_JP, 'Shop JP', 'jp', NODE_JP, 'ja-JP'),
      environment(ENV_NO_NODE, 'Draft', 'hk', '', 'zh-HK'),
    ],
    platforms: [{ id: PLATFORM, name: 'Storefront', url: 'https://shop.example' }],
    channels: [{ id: CHANNEL, name: 'North America', platform_id: PLATFORM, environment_id: ENV_US, note: '' }],
    logs: { [ENV_US]: '/w/Logs/us' },
    regions: [{ code: 'us', defaultLocale: 'en-US' }, { code: 'jp', defaultLocale: 'ja-JP' }, { code: 'hk', defaultLocale: 'zh-HK' }],
    audit: [],
    sessions: {},
  };
  return { ...base, ...changes, runtime: { ...base.runtime, ...(changes.runtime || {}) } };
}

// A run status as the "session" event and `state` carry it.
export function session(changes = {}) {
  return {
    lines: ['正在由 Mac 系统控制宿主核验并启动……'], stage: 1, running: true, stopping: false,
    admitted: false, ended: null, failed: false, app: null, ...changes,
  };
}

export const CLOCK_START = Date.UTC(2026, 0, 5, 9, 0, 0);

// The workspace page with the scripted commands, paused on a fake clock once it has drawn its
// first state: from then on only the test moves time.
export async function openWorkspace(pages, { commands = {}, language = 'zh', address = 'index.html', storage = {}, viewport } = {}) {
  const page = await pages.open(address, {
    viewport,
    clock: CLOCK_START,
    storage: { 'quorl.language': language, ...storage },
    commands: { native_heartbeat: () => null, account_status: () => null, ...commands },
  });
  await page.clock.pauseAt(CLOCK_START + 3_600_000);
  await settle(page);
  return page;
}

// Waits until every command the page sent so far has reached the scripted page API: a probe
// sent now arrives after them.
export async function settle(page) {
  await page.evaluate(() => window.__QUORL__.invoke('__settle').catch(() => null));
  page.calls = page.calls.filter((call) => call.name !== '__settle');
}

// Waits for a condition on the test side, checking again after each settle of the page.
export async function until(page, condition, what) {
  for (let round = 0; round < 200; round += 1) {
    if (await condition()) return;
    await settle(page);
    await new Promise((done) => setTimeout(done, 10));
  }
  throw new Error(`never came to hold: ${what}`);
}

export { usePages };
