// The vault page: loading, sign-in with its cancel, one action at a time, the unlock form and
// what the page leaves behind when the workspace opens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred, usePages } from './harness.mjs';

const pages = usePages();
const PROFILE = { sub: 'user-1', displayName: 'Ann', email: 'ann@example.com' };
const CHALLENGE = { message: `quorl-device-bind-v1.${'Ab9-_'.repeat(8)}xyz` };
const PASSWORD = 'correct horse battery';

// What the page shows: the account line, the visible buttons, the status line.
function seen(page) {
  return page.evaluate(() => ({
    account: document.getElementById('account').textContent,
    form: !document.getElementById('unlock').hidden,
    buttons: [...document.querySelectorAll('button')].filter((b) => b.checkVisibility()).map((b) => b.id),
    status: document.getElementById('status').textContent,
  }));
}

function openVault(commands, language = 'zh', extra = {}) {
  return pages.open('vault.html', {
    storage: { 'quorl.language': language },
    commands: { account_status: () => null, vault_has_notice: () => false, ...commands },
    ...extra,
  });
}

test('at load the page asks for the account, then for the revocation notice', async () => {
  const cases = [
    // [account_status, vault_has_notice, language, expected]
    [() => null, () => false, 'zh', { account: '登录后可打开你的浏览器环境、项目记忆和备份。', form: false,
      buttons: ['login', 'register'], status: '' }],
    [() => PROFILE, () => true, 'zh', { account: 'ann@example.com', form: true,
      buttons: ['open', 'bind', 'switch'], status: '本机工作区已锁定。线上解绑未完成，请在 VELUN 账号设置中重试。' }],
    [() => ({ ...PROFILE, email: '' }), () => false, 'en', { account: 'Sign in to open your browser environments, project memory and backups.',
      form: true, buttons: ['open', 'bind', 'switch'], status: '' }],
    [() => { throw '无法连接账号服务，请重试'; }, () => true, 'en', { account: 'Sign in to open your browser environments, project memory and backups.',
      form: false, buttons: ['login', 'register'], status: 'This workspace is locked. Retry device removal in VELUN account settings.' }],
    [() => { throw '无法连接账号服务，请重试'; }, () => { throw 'no'; }, 'en', { account: 'Sign in to open your browser environments, project memory and backups.',
      form: false, buttons: ['login', 'register'], status: 'Cannot reach the account service. Try again.' }],
  ];
  for (const [status, notice, language, expected] of cases) {
    const gate = deferred();
    const page = await openVault({ account_status: async () => { await gate.promise; return status(); },
      vault_has_notice: notice }, language);
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.equal(page.callsOf('vault_has_notice').length, 0, 'the notice waits for the account');
    gate.resolve();
    await page.waitForFunction(() => !document.querySelector('button:disabled'));
    await page.waitForTimeout(50);
    assert.deepEqual(await seen(page), expected, `${language} ${status} ${notice}`);
    assert.deepEqual(page.calls.map((call) => call.name), ['account_status', 'vault_has_notice']);
    assert.equal(await page.title(), 'Quorl');
    assert.equal(await page.evaluate(() => document.documentElement.lang), language === 'zh' ? 'zh-CN' : 'en');
    page.expectNoErrors();
  }
});

test('sign-in shows its text and a working cancel button; a cancelled sign-in shows why', async () => {
  for (const [language, signingIn, cancelled] of [
    ['zh', '请在浏览器完成登录或注册', '已取消登录'],
    ['en', 'Complete sign-in or registration in your browser.', 'Sign-in cancelled.'],
  ]) {
    const login = deferred();
    const page = await openVault({ account_login: () => login.promise, account_cancel: () => null }, language);
    await page.waitForSelector('#login:not([hidden]):not(:disabled)');
    await page.click('#register');
    await page.waitForSelector('#cancel-login:not([hidden])');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('button')]
      .filter((b) => b.checkVisibility()).map((b) => [b.id, b.disabled])),
    [['login', true], ['register', true], ['cancel-login', false]]);
    assert.equal((await seen(page)).status, signingIn);
    await page.click('#login', { force: true });
    await page.click('#cancel-login');
    assert.deepEqual(page.callsOf('account_login'), [{ register: true }], 'a second sign-in is ignored');
    assert.deepEqual(page.callsOf('account_cancel'), [{}]);
    login.reject('已取消登录');
    await page.waitForSelector('#cancel-login', { state: 'hidden' });
    const after = await seen(page);
    assert.deepEqual([after.buttons, after.status], [['login', 'register'], cancelled]);
  }
});

test('a finished sign-in shows the account and the unlock form; switch signs out again', async () => {
  const page = await openVault({ account_login: () => PROFILE, account_logout: () => null });
  await page.click('#login');
  await page.waitForSelector('#unlock:not([hidden])');
  assert.deepEqual(await seen(page), { account: 'ann@example.com', form: true,
    buttons: ['open', 'bind', 'switch'], status: '' });
  assert.deepEqual(page.callsOf('account_login'), [{ register: false }]);
  await page.click('#switch');
  await page.waitForSelector('#login:not([hidden]):not(:disabled)');
  assert.equal(page.callsOf('account_logout').length, 1);
  assert.equal((await seen(page)).form, false);
});

test('Return on a sign-in button that signs in gives the focus to the password field that comes', async () => {
  for (const button of ['#login', '#register']) {
    const login = deferred();
    const page = await openVault({ account_login: () => login.promise });
    await page.waitForSelector(`${button}:not(:disabled)`);
    await page.focus(button);
    await page.keyboard.press('Enter');
    await page.waitForSelector('#cancel-login:not([hidden])');
    login.resolve(PROFILE);
    await page.waitForSelector('#unlock:not([hidden])');
    await page.waitForFunction(() => !document.getElementById('open').disabled);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'password', `${button}: the focus`);
    // What the user types next is the password.
    await page.keyboard.type(PASSWORD);
    assert.equal(await page.inputValue('#password'), PASSWORD, button);
    page.expectNoErrors();
    await page.close();
  }
});

// Where the keyboard focus is: a control by its id, the page's body, or the panel, with whether
// its ring shows.
function focusNow(page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active.matches('.vault-panel')) return active.id || active.localName;
    const ring = active.matches(':focus-visible') && getComputedStyle(active).boxShadow !== 'none';
    return ring ? 'panel with its ring' : 'panel without a ring';
  });
}

// A page whose command `held` waits for the test: `called` resolves when the page calls it,
// `release()` lets its answer go.
async function pageHolding(held, answer, signedIn, language) {
  const called = deferred();
  const gate = deferred();
  const page = await openVault({
    account_status: () => (signedIn ? PROFILE : null),
    vault_challenge: () => CHALLENGE,
    account_cancel: () => null,
    [held]: async () => { called.resolve(); await gate.promise; return answer(); },
  }, language);
  await page.waitForFunction(() => [...document.querySelectorAll('button')]
    .some((b) => b.checkVisibility() && !b.disabled));
  return { page, called: called.promise, release: gate.resolve };
}

function buttonsEnabled(page) {
  return page.waitForFunction(() => [...document.querySelectorAll('button')]
    .filter((b) => b.checkVisibility()).every((b) => !b.disabled));
}

test('a button pressed by keys: the panel holds the focus during the call, then the button or the control the refusal names', async () => {
  const notBound = '此账号尚未绑定本机，请选择“绑定并打开”';
  const wrongPassword = '无法打开加密工作区，请核对本机工作区密码及磁盘空间';
  const cases = [
    // [signed in, button, key, command held, its answer, language, focus after, status after]
    [true, 'open', 'Enter', 'vault_open', () => { throw notBound; }, 'zh', 'bind', notBound],
    [true, 'open', 'Enter', 'vault_open', () => { throw wrongPassword; }, 'zh', 'password', wrongPassword],
    [true, 'bind', 'Space', 'vault_open', () => { throw '登录已失效，请重新登录'; }, 'en', 'bind',
      'Your sign-in expired. Sign in again.'],
    [true, 'switch', 'Enter', 'account_logout', () => null, 'zh', 'login', ''],
    [true, 'switch', 'Space', 'account_logout', () => { throw '无法连接账号服务，请重试'; }, 'en', 'switch',
      'Cannot reach the account service. Try again.'],
    [false, 'login', 'Enter', 'account_login', () => { throw '已取消登录'; }, 'zh', 'login', '已取消登录'],
    [false, 'register', 'Space', 'account_login', () => { throw '无法打开系统浏览器'; }, 'en', 'register',
      'Cannot open the system browser.'],
  ];
  for (const [signedIn, button, key, held, answer, language, after, status] of cases) {
    const name = `${language} ${key} on ${button}, ${status || 'done'}`;
    const { page, called, release } = await pageHolding(held, answer, signedIn, language);
    if (signedIn) await page.fill('#password', PASSWORD);
    await page.focus(`#${button}`);
    await page.keyboard.press(key);
    await called;
    assert.equal(await focusNow(page), 'panel with its ring', `${name}: during the call`);
    release();
    await buttonsEnabled(page);
    assert.equal(await focusNow(page), after, `${name}: after the call`);
    assert.equal((await seen(page)).status, status, name);
    page.expectNoErrors();
    await page.close();
  }
});

test('during a sign-in, Tab from the panel reaches the cancel button; the cancelled sign-in gives the focus back', async () => {
  const { page, called, release } = await pageHolding('account_login', () => { throw '已取消登录'; }, false, 'zh');
  await page.focus('#login');
  await page.keyboard.press('Enter');
  await called;
  await page.keyboard.press('Tab');
  assert.equal(await focusNow(page), 'cancel-login');
  await page.keyboard.press('Enter');
  assert.deepEqual(page.callsOf('account_cancel'), [{}]);
  release();
  await page.waitForSelector('#cancel-login', { state: 'hidden' });
  await buttonsEnabled(page);
  assert.equal(await focusNow(page), 'login');
  page.expectNoErrors();
});

test('the open buttons send the password, the device proof and whether to bind, one open at a time', async () => {
  for (const [button, enroll] of [['#open', false], ['#bind', true]]) {
    const challenge = deferred();
    const page = await openVault({
      account_status: () => PROFILE,
      vault_challenge: () => challenge.promise,
      vault_open: () => null,
      state: () => { throw 'later'; },
    }, 'en', { storage: { 'quorl.language': 'en', 'workspace.sidebarCollapsed': '1', 'env.app.x': 'codex' } });
    await page.evaluate(() => sessionStorage.setItem('draft', '1'));
    const historyBefore = await page.evaluate(() => history.length);
    await page.fill('#password', PASSWORD);
    await page.click(button);
    await page.waitForFunction(() => document.getElementById('open').disabled);
    assert.equal((await seen(page)).status, 'Working…');
    // A second click, and Enter in the field, while the open runs do nothing.
    await page.click('#open', { force: true });
    await page.press('#password', 'Enter');
    challenge.resolve(CHALLENGE);
    await page.waitForURL('**/index.html');
    assert.equal(page.callsOf('vault_challenge').length, 1);
    const [open] = page.callsOf('vault_open');
    assert.equal(page.callsOf('vault_open').length, 1);
    assert.equal(open.password, PASSWORD);
    assert.equal(open.enroll, enroll);
    assert.equal(open.proof.message, CHALLENGE.message);
    assert.match(open.proof.publicKey, /^[A-Za-z0-9+/]{59}=$/);
    assert.match(open.proof.signature, /^[A-Za-z0-9+/]{86}==$/);
    const storage = await page.evaluate(() => ({ local: { ...localStorage }, session: sessionStorage.length }));
    assert.deepEqual(storage, { local: { 'quorl.language': 'en' }, session: 0 });
    assert.equal(await page.evaluate(() => history.length), historyBefore,
      'the vault page left no history entry');
  }
});

test('a failed open keeps the password and shows the message; a bad challenge never reaches vault_open', async () => {
  const cases = [
    // [challenge answer, open answer, language, status]
    [() => CHALLENGE, () => { throw '密码不正确'; }, 'zh', '密码不正确'],
    [() => CHALLENGE, () => { throw '登录已失效，请重新登录'; }, 'en', 'Your sign-in expired. Sign in again.'],
    [() => ({ message: 'quorl-device-bind-v1.short' }), () => null, 'en', 'Error: Invalid binding request'],
    [() => null, () => null, 'zh', 'Error: Invalid binding request'],
    [() => { throw '请先登录并解锁账号工作区'; }, () => null, 'zh', '请先登录并解锁账号工作区'],
  ];
  for (const [challenge, open, language, status] of cases) {
    const page = await openVault({ account_status: () => PROFILE, vault_challenge: challenge,
      vault_open: open }, language);
    await page.fill('#password', PASSWORD);
    await page.click('#open');
    await page.waitForFunction(() => !document.getElementById('open').disabled);
    assert.equal((await seen(page)).status, status);
    assert.equal(await page.inputValue('#password'), PASSWORD);
    assert.match(page.url(), /vault\.html$/);
    if (status.includes('Invalid')) assert.deepEqual(page.callsOf('vault_open'), []);
  }
});

test('the password field takes 8 to 256 characters', async () => {
  const page = await openVault({ account_status: () => PROFILE, vault_challenge: () => CHALLENGE,
    vault_open: () => { throw 'stop here'; } });
  await page.click('#password');
  await page.keyboard.insertText('x'.repeat(257));
  assert.equal((await page.inputValue('#password')).length, 256);
  await page.fill('#password', '');
  await page.type('#password', 'y'.repeat(257));
  assert.equal((await page.inputValue('#password')).length, 256);

  for (const short of ['', '1234567']) {
    await page.fill('#password', short);
    await page.click('#bind');
    await page.waitForTimeout(50);
  }
  assert.deepEqual(page.callsOf('vault_challenge'), [], 'an empty or short password is refused by the form');
  await page.fill('#password', '12345678');
  await page.click('#bind');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'stop here');
  assert.equal(page.callsOf('vault_open')[0].password, '12345678');
});

test('a password the form refuses says why in the status line, in the page language', async () => {
  const cases = [
    // [language, password, status]
    ['zh', '12345', '本机工作区密码至少需要 8 个字符。'],
    ['zh', '', '请输入本机工作区密码。'],
    ['en', '12345', 'The local workspace password needs at least 8 characters.'],
    ['en', '', 'Enter the local workspace password.'],
  ];
  for (const [language, password, status] of cases) {
    const page = await openVault({ account_status: () => PROFILE }, language);
    await page.waitForFunction(() => !document.getElementById('unlock').hidden && !document.getElementById('open').disabled);
    await page.fill('#password', password);
    await page.click('#open');
    await page.waitForFunction((text) => document.getElementById('status').textContent === text, status);
    assert.deepEqual(page.callsOf('vault_challenge'), [], `${language} ${password}`);
    await page.close();
  }
});
