// The account box of the workspace page's sidebar: its phases and buttons, sign-in, leaving
// with or without unbinding, and the status check once a minute.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred, usePages } from './harness.mjs';

const pages = usePages();
const PROFILE = { sub: 'user-1', displayName: 'Ann', email: 'ann@example.com' };
const START = Date.UTC(2025, 0, 6, 9, 0, 0);

// The box on its own, in an empty page of the origin, with the clock paused at START.
async function openBox({ commands, language = 'zh', platform } = {}) {
  const page = await pages.open(null, { clock: START - 1000, commands,
    storage: { 'quorl.language': language } });
  await page.clock.pauseAt(START);
  await page.evaluate((name) => {
    if (name !== undefined) {
      Object.defineProperty(Navigator.prototype, 'platform', { get: () => name });
      Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => undefined });
    }
    const box = document.createElement('div');
    box.id = 'velun-account';
    document.body.append(box);
  }, platform);
  for (const script of ['language.js', 'i18n.js', 'account.js']) await page.addScriptTag({ url: script });
  return page;
}

// The box as the user sees it: its label, its buttons, its message.
function box(page) {
  return page.evaluate(() => {
    const element = document.getElementById('velun-account');
    return {
      label: element.querySelector('.account-name').textContent,
      title: element.querySelector('.account-name').title,
      buttons: [...element.querySelectorAll('button')].map((button) => button.textContent),
      message: element.querySelector('[role=status]')?.textContent ?? '',
    };
  });
}

// Waits for the box to reach `phase`. Polled from here: the page's own timers and animation
// frames are the fake clock's and stand still.
async function settled(page, phase) {
  for (let tries = 0; tries < 400; tries += 1) {
    const now = await page.evaluate(() => document.getElementById('velun-account').dataset.phase);
    if (now === phase) return;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.fail(`the box never reached the phase ${phase}: ${JSON.stringify([page.calls, page.dialogs, page.errors])}`);
}

async function until(page, predicate) {
  for (let tries = 0; tries < 400; tries += 1) {
    if (await page.evaluate(predicate)) return;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.fail(`never came true: ${predicate}`);
}

test('each phase offers its buttons; signed in on this platform, switching and unbinding', async () => {
  const cases = [
    // [platform, account_status, phase, expected]
    [undefined, () => PROFILE, 'idle', { label: 'ann@example.com', buttons: ['切换账号', '解绑设备'], message: '' }],
    ['Linux x86_64', () => PROFILE, 'idle', { label: 'ann@example.com', buttons: ['切换账号', '解绑设备'], message: '' }],
    ['MacIntel', () => PROFILE, 'idle', { label: 'ann@example.com', buttons: ['切换账号', '解绑设备'], message: '' }],
    ['Win32', () => PROFILE, 'idle', { label: 'ann@example.com', buttons: ['退出账号'], message: '' }],
    ['Win32', () => null, 'idle', { label: 'VELUN 账号', buttons: ['登录', '注册'], message: '' }],
    [undefined, () => null, 'idle', { label: 'VELUN 账号', buttons: ['登录', '注册'], message: '' }],
    [undefined, () => { throw '无法使用系统凭据存储，请重试'; }, 'unavailable',
      { label: 'VELUN 账号', buttons: ['重试'], message: '无法使用系统凭据存储，请重试' }],
  ];
  for (const [platform, status, phase, expected] of cases) {
    const page = await openBox({ platform, commands: { account_status: status } });
    await settled(page, phase);
    assert.deepEqual(await box(page), { ...expected, title: expected.label }, `${platform} ${phase}`);
    page.expectNoErrors();
  }

  // While the first check runs the box shows its label and no button.
  const pending = deferred();
  const page = await openBox({ commands: { account_status: () => pending.promise } });
  await settled(page, 'checking');
  assert.deepEqual(await box(page), { label: 'VELUN 账号', title: 'VELUN 账号', buttons: [], message: '' });
});

test('texts follow the language, and the box draws itself again when it changes', async () => {
  const page = await openBox({ language: 'en', commands: { account_status: () => { throw '登录已失效，请重新登录'; } } });
  await settled(page, 'unavailable');
  assert.deepEqual(await box(page), { label: 'VELUN account', title: 'VELUN account', buttons: ['Retry'],
    message: 'Your sign-in expired. Sign in again.' });
  await page.evaluate(() => QuorlI18n.setLang('zh'));
  assert.deepEqual(await box(page), { label: 'VELUN 账号', title: 'VELUN 账号', buttons: ['重试'],
    message: '登录已失效，请重新登录' });

  // An e-mail address is text, never markup.
  const hostile = '<img src=x onerror="window.ran=1">@example.com';
  const other = await openBox({ commands: { account_status: () => ({ ...PROFILE, email: hostile }) } });
  await settled(other, 'idle');
  assert.equal((await box(other)).label, hostile);
  assert.equal(await other.evaluate(() => document.querySelectorAll('#velun-account img').length), 0);
});

test('sign-in and registration wait for the browser, can be cancelled, and keep a failure', async () => {
  const login = deferred();
  const page = await openBox({ language: 'en', commands: {
    account_status: () => null, account_login: () => login.promise, account_cancel: () => null } });
  await settled(page, 'idle');
  await page.getByRole('button', { name: 'Sign in' }).click();
  await settled(page, 'login');
  assert.deepEqual(await box(page), { label: 'VELUN account', title: 'VELUN account',
    buttons: ['Cancel sign-in'], message: 'Complete sign-in or registration in your browser.' });
  await page.getByRole('button', { name: 'Cancel sign-in' }).click();
  assert.deepEqual(page.callsOf('account_cancel'), [{}]);
  login.reject('已取消登录');
  await settled(page, 'idle');
  assert.deepEqual(await box(page), { label: 'VELUN account', title: 'VELUN account',
    buttons: ['Sign in', 'Register'], message: 'Sign-in cancelled.' });

  page.command('account_login', () => PROFILE);
  await page.getByRole('button', { name: 'Register' }).click();
  await until(page, () => document.querySelector('.account-name').textContent.includes('@'));
  assert.deepEqual(await box(page), { label: 'ann@example.com', title: 'ann@example.com',
    buttons: ['Switch account', 'Unbind device'], message: '' });
  assert.deepEqual(page.callsOf('account_login'), [{ register: false }, { register: true }]);
});

test('signing out, where offered, forgets the account or keeps it with the failure', async () => {
  const page = await openBox({ platform: 'Win32', commands: { account_status: () => PROFILE,
    account_logout: () => { throw '请先锁定当前工作区'; } } });
  await settled(page, 'idle');
  await page.getByRole('button', { name: '退出账号' }).click();
  await until(page, () => document.querySelector('#velun-account [role=status]') !== null);
  assert.deepEqual(await box(page), { label: 'ann@example.com', title: 'ann@example.com',
    buttons: ['退出账号'], message: '请先锁定当前工作区' });
  page.command('account_logout', () => null);
  await page.getByRole('button', { name: '退出账号' }).click();
  await until(page, () => !document.querySelector('#velun-account [role=status]'));
  assert.deepEqual((await box(page)).buttons, ['登录', '注册']);
});

test('leaving asks before unbinding, shows no button while it runs, and shows a failure', async () => {
  const leave = deferred();
  const page = await openBox({ commands: { account_status: () => PROFILE, vault_leave: () => leave.promise } });
  await settled(page, 'idle');

  page.answerDialogs(false);
  await page.getByRole('button', { name: '解绑设备' }).click();
  assert.deepEqual(page.dialogs, ['解除此账号与本机的绑定？加密资料将保留。']);
  assert.deepEqual(page.callsOf('vault_leave'), [], 'a refusal ends the action');

  page.answerDialogs(true);
  await page.getByRole('button', { name: '解绑设备' }).click();
  await settled(page, 'logout');
  assert.deepEqual(page.callsOf('vault_leave'), [{ unbind: true }]);
  assert.deepEqual((await box(page)).buttons, []);
  leave.reject('正在保存资料，请稍后重试');
  await settled(page, 'idle');
  assert.deepEqual(await box(page), { label: 'ann@example.com', title: 'ann@example.com',
    buttons: ['切换账号', '解绑设备'], message: '正在保存资料，请稍后重试' });

  // Switching leaves without unbinding and asks nothing; on success the client restarts.
  page.command('vault_leave', () => new Promise(() => {}));
  await page.getByRole('button', { name: '切换账号' }).click();
  await settled(page, 'logout');
  assert.deepEqual(page.callsOf('vault_leave'), [{ unbind: true }, { unbind: false }]);
  assert.equal(page.dialogs.length, 2);
});

test('the account is checked again at most once a minute, on focus or by the timer, while visible', async () => {
  const page = await openBox({ commands: { account_status: () => PROFILE } });
  await settled(page, 'idle');
  const checks = () => page.callsOf('account_status').length;
  const focus = () => page.evaluate(() => window.dispatchEvent(new Event('focus')));
  assert.equal(checks(), 1, 'one check at load');

  await page.clock.runFor(30_000);
  await focus();
  assert.equal(checks(), 1, 'focus within the minute');
  await page.clock.runFor(29_999);
  assert.equal(checks(), 1, 'just under a minute');
  await page.clock.runFor(1);
  await settled(page, 'idle');
  assert.equal(checks(), 2, 'the timer a minute after the last check');
  await focus();
  assert.equal(checks(), 2, 'focus right after a check');

  await page.evaluate(() => Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true }));
  await page.clock.runFor(120_000);
  await focus();
  assert.equal(checks(), 2, 'nothing while hidden');
  await page.evaluate(() => Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true }));
  await focus();
  await settled(page, 'idle');
  assert.equal(checks(), 3, 'focus after a minute');

  // Not while a sign-in or a leave runs.
  page.command('vault_leave', () => new Promise(() => {}));
  await page.getByRole('button', { name: '切换账号' }).click();
  await settled(page, 'logout');
  await page.clock.runFor(180_000);
  await focus();
  assert.equal(checks(), 3, 'nothing while leaving');
});

test('an unavailable account service is retried by the button and by the re-check', async () => {
  let answer = () => { throw '无法连接账号服务，请重试'; };
  const page = await openBox({ commands: { account_status: () => answer() } });
  await settled(page, 'unavailable');
  await page.getByRole('button', { name: '重试' }).click();
  await until(page, () => document.querySelectorAll('#velun-account button').length === 1);
  await settled(page, 'unavailable');
  assert.equal(page.callsOf('account_status').length, 2);
  answer = () => null;
  await page.clock.runFor(120_000);
  await settled(page, 'idle');
  assert.deepEqual((await box(page)).buttons, ['登录', '注册']);
});
