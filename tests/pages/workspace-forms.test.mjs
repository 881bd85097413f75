// The forms of the workspace page's dialog and the nodes, app-network, activity-log and settings
// sections, against a scripted page API: what each form checks before it sends, the argument
// object each one sends, and what the page does with the answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { usePages, deferred } from './harness.mjs';
import { clientState as baseState } from './workspace-core-state.mjs';

const pages = usePages();

const US_NODE = {
  id: '11111111-1111-4111-8111-111111111111', name: '洛杉矶 01', region: 'us', kind: 'socks5',
  host: '203.0.113.10', port: 1080, usedBy: ['美国 1'],
};
const JP_NODE = {
  id: '22222222-2222-4222-8222-222222222222', name: '东京 <b>SS</b>', region: 'jp', kind: 'shadowsocks',
  host: '2001:db8::7', port: 8388, usedBy: [],
};
const JP_NODE_2 = { ...JP_NODE, id: '33333333-3333-4333-8333-333333333333', name: '大阪 VLESS', kind: 'vless', host: 'osaka.example.jp', port: 443 };
const ENV = {
  id: 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa', name: '美国 1', region: 'us', nodeId: US_NODE.id,
  locale: 'en-US', windowWidth: 1440, windowHeight: 900, deviceScale: 'system', colorScheme: 'system',
  running: false, profileDir: '/ws/Profiles/aaaa', backups: [
    { id: 'b-empty', createdAt: 1767225600, files: 0, bytes: 0, kind: 'backup' },
    { id: 'b-mib', createdAt: 1767229200, files: 12, bytes: 1048576, kind: 'beforeRestore' },
    { id: 'b-odd', createdAt: 1767232800, files: 3, bytes: 5000, kind: 'snapshot' },
  ],
};
const NEW_ENV = { ...ENV, id: 'cccccccc-cccc-4ccc-8ccc-cccccccccccc', name: '日本 1', region: 'jp', nodeId: JP_NODE.id, backups: [] };
const PLATFORM = { id: 'p1', name: '独立站', url: 'https://shop.example.com' };

// The shared client state with this file's nodes, environment and platform.
function clientState(changes = {}) {
  return baseState({
    version: '0.9.2（本机开发版）',
    workspace: '/ws/Workspace',
    copies: [
      { name: 'chrome', label: 'Google Chrome', kind: 'desktop', version: '126.0.1' },
      { name: 'codex', label: 'Codex', kind: 'cli', version: '' },
      { name: 'claude-code', label: 'Claude Code', kind: 'cli', version: null },
    ],
    apps: ['codex', 'claude-code'],
    nodes: [US_NODE, JP_NODE, JP_NODE_2],
    environments: [ENV],
    platforms: [PLATFORM],
    channels: [],
    logs: {},
    regions: [{ code: 'us', defaultLocale: 'en-US' }, { code: 'jp', defaultLocale: 'ja-JP' }],
    audit: [{ message: '添加节点“洛杉矶 01”', at: 1767225600 }],
    ...changes,
  });
}

const LOCKED = { protectionSetup: false, nativeControl: false, protectedLaunch: false, unavailableReason: '此 Mac 预览版尚未接通系统级网络保护，暂不能启动环境。请使用已完成验收的版本。' };

// The workspace page on `section`, with the client state and any further commands scripted.
async function workspace({ section = 'nodes', state = clientState(), commands = {}, language = 'zh', viewport } = {}) {
  const page = await pages.open(`index.html?section=${section}`, {
    viewport,
    commands: {
      state: () => state,
      native_heartbeat: () => null,
      ...commands,
    },
    storage: { 'quorl.language': language },
  });
  await page.locator('#page > *').first().waitFor();
  return page;
}

// Polls until `condition` holds. The bound only turns a stuck wait into a failure that says
// what it waited for; nothing here depends on how fast the page is.
async function until(condition, what = 'the condition') {
  const giveUp = Date.now() + 30_000;
  while (!(await condition())) {
    if (Date.now() > giveUp) throw new Error(`gave up waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 20));
  }
}

// A stuck wait fails its test instead of holding the whole file.
const LIMIT = { timeout: 120_000 };

const sheet = (page) => page.locator('#sheet');
const errorLine = (page) => page.locator('#sheet .form-error');

async function openForm(page, action) {
  await page.locator(`#page [data-action="${action}"]`).first().click();
  await page.locator('#sheet form.sheet-form').waitFor();
}

async function fill(page, values) {
  for (const [name, value] of Object.entries(values)) {
    await page.locator(`#sheet [name="${name}"]`).fill(value);
  }
}

// The error line as {text, kind} once it shows.
async function shownError(page) {
  await page.locator('#sheet .form-error:not([hidden])').waitFor();
  const line = errorLine(page);
  const classes = (await line.getAttribute('class')).split(' ');
  return { text: await line.innerText(), kind: classes.includes('error') ? 'error' : classes.includes('warning') ? 'info' : '?' };
}

// A round trip through the page, after which a command the page sent has reached the test.
const settle = (page) => page.evaluate(() => new Promise((done) => setTimeout(done, 0)));

const CHANGING = ['env_edit', 'env_quick', 'node_import', 'node_import_qr', 'node_add', 'node_edit',
  'node_auth', 'platform_save', 'channel_save'];
const sentChanges = (page) => page.calls.filter((call) => CHANGING.includes(call.name));

// Opens the channel form on the channels tab.
async function newChannel(page) {
  await page.locator('#tab-channels').click();
  await page.locator('#page [data-action="channel-new"]').click();
  await page.locator('#sheet form').waitFor();
}

async function editEnvironment(page) {
  await page.locator('#page [data-action="env-edit"]').first().click();
  await page.locator('#sheet form').waitFor();
}

// The environment form with a width of two digits, left in its folded block.
async function narrowEnvironment(page) {
  await editEnvironment(page);
  await page.locator('#sheet [name="width"]').evaluate((input) => { input.value = '12'; });
}

test('each form refuses what it cannot send, with its message, and sends nothing', LIMIT, async () => {
  const core = '网络组件尚未就绪。请在「设置」的「网络组件」中选择适用于本机的 sing-box，或重新安装完整客户端。已填写的内容会保留。';
  const cases = [
    // [name, section, state, opener, fields to fill, expected error, the field that then has
    //  the focus (null: a check of the submit step, which leaves the focus where it was)]
    ['a width of two digits, in the folded block', 'environments', clientState(), narrowEnvironment, {},
      '“启动窗口宽度”须为 3 到 4 位数字。', 'width'],
    ['an environment without a name', 'environments', clientState(), editEnvironment, { name: '' },
      '请填写“环境名称”。', 'name'],
    ['a quick form without a link or a picture', 'environments', clientState({ nodes: [] }), 'quick-new', {},
      '请粘贴节点链接，或选一张二维码图片。', 'link'],
    ['a quick form for a new node without the network component', 'environments',
      clientState({ nodes: [], bundledCore: false }), 'quick-new', { link: 'ss://x' }, core, null],
    ['an import with a blank link', 'nodes', clientState(), 'node-import', { link: '  \n ' },
      '请粘贴节点链接，或选一张二维码图片。', 'link'],
    ['an import without the network component', 'nodes', clientState({ bundledCore: false }), 'node-import',
      { link: 'ss://x' }, core, null],
    ['a SOCKS5 credential with a user name but no password', 'nodes', clientState(), 'node-auth',
      { username: 'alice' }, '请填写完整用户名和密码，或明确选择无需认证。', 'password'],
    ['a link-node credential without a link', 'nodes', clientState({ nodes: [JP_NODE] }), 'node-auth', {},
      '请粘贴同一服务器的完整节点链接，或从二维码读取。', 'link'],
    ['a manual node with neither name nor host', 'nodes', clientState(), 'node-manual', {}, '请填写“节点名称”。', 'name'],
    ['a manual node without a host', 'nodes', clientState(), 'node-manual', { name: 'A' }, '请填写“服务器地址”。', 'host'],
    ['a manual node with a port that is not digits', 'nodes', clientState(), 'node-manual',
      { name: 'A', host: '203.0.113.9', port: '80a' }, '“端口”须为 1 到 5 位数字。', 'port'],
    ['a node renamed to nothing', 'nodes', clientState(), 'node-edit', { name: '' }, '请填写“节点名称”。', 'name'],
    ['a platform without an address', 'environments', clientState(), async (page) => {
      await page.locator('#tab-platforms').click();
      await openForm(page, 'platform-new');
    }, { name: '独立站' }, '请填写“网站地址”。', 'url'],
    ['a channel without a name', 'environments', clientState({ channels: [] }), newChannel, {}, '请填写“渠道名称”。', 'name'],
    ['a channel without a platform or an environment', 'environments', clientState({ channels: [] }), newChannel,
      { name: '美国主店' }, '请选择所属平台。', 'platform'],
    ['a channel without an environment', 'environments', clientState({ channels: [] }), async (page) => {
      await newChannel(page);
      await page.locator('#sheet [name="platform"]').selectOption(PLATFORM.id);
    }, { name: '美国主店' }, '请选择关联的浏览器环境。', 'environment'],
    ['an empty binding request', 'settings', clientState(), 'device-binding', {}, '请填写“VELUN 绑定请求”。', 'challenge'],
    ['a malformed binding request', 'settings', clientState(), 'device-binding',
      { challenge: 'quorl-device-bind-v1.short' }, '无法生成确认码。请检查绑定请求及本机密钥存储。', null],
  ];
  for (const [name, section, state, opener, values, expected, focused] of cases) {
    const page = await workspace({ section, state });
    if (typeof opener === 'string') await openForm(page, opener);
    else await opener(page);
    await fill(page, values);
    await page.locator('#sheet button[type=submit]').first().click();
    assert.deepEqual(await shownError(page), { text: expected, kind: 'error' }, name);
    const shown = await sheet(page).innerText();
    assert.equal(shown.split(expected).length - 1, 1, `${name}: the message shows once`);
    if (focused !== null) {
      assert.equal(await page.evaluate(() => document.activeElement.name), focused, `${name}: the focus`);
      assert.equal(await page.locator(`#sheet [name="${focused}"]`).isVisible(), true, `${name}: the field in view`);
    }
    await settle(page);
    assert.deepEqual(sentChanges(page), [], `${name}: sent a command`);
    assert.equal(await sheet(page).evaluate((dialog) => dialog.open), true, `${name}: the form closed`);
    page.expectNoErrors();
    await page.close();
  }
});

test('a refused field is named in English in the English interface', LIMIT, async () => {
  const cases = [
    // [name, section, opener, fields to fill, expected error, the field focused]
    ['a manual node', 'nodes', 'node-manual', {}, 'Fill in “Node name”.', 'name'],
    ['a port', 'nodes', 'node-manual', { name: 'A', host: '203.0.113.9', port: '' }, 'Fill in “Port”.', 'port'],
    ['a width', 'environments', narrowEnvironment, {}, '“Launch window width” takes 3 to 4 digits.', 'width'],
    ['a channel', 'environments', newChannel, { name: 'US store' }, 'Choose the platform.', 'platform'],
  ];
  for (const [name, section, opener, values, expected, focused] of cases) {
    const page = await workspace({ section, language: 'en', commands: { node_add: () => '', env_edit: () => '', channel_save: () => '' } });
    if (typeof opener === 'string') await openForm(page, opener);
    else await opener(page);
    await fill(page, values);
    await page.keyboard.press('Enter');
    assert.deepEqual(await shownError(page), { text: expected, kind: 'error' }, name);
    assert.equal(await page.evaluate(() => document.activeElement.name), focused, `${name}: the focus`);
    assert.deepEqual(await page.evaluate(() => QuorlI18n.missing()), [], name);
    await page.close();
  }
});

test('at the smallest window a refused field is scrolled into view with its label', LIMIT, async () => {
  const port = '端口须为 1 到 65535 之间的整数';
  const cases = [
    // [name, language, fields to fill, the core program's refusal (null: the engine's), the field]
    ['a name left empty', 'zh', { host: '198.51.100.4' }, null, 'name'],
    ['a server address left empty', 'en', { name: 'Office' }, null, 'host'],
    ['a port the core program refuses', 'zh', { name: '办公', host: '198.51.100.4', port: '0' }, port, 'port'],
  ];
  for (const [name, language, values, refusal, refused] of cases) {
    const page = await workspace({
      language, viewport: { width: 1080, height: 680 }, commands: { node_add: () => { throw refusal; } },
    });
    await openForm(page, 'node-manual');
    await fill(page, values);
    // The form scrolled to its end, where Return in the password field sends it.
    const fields = sheet(page).locator('.sheet-fields');
    await fields.evaluate((area) => { area.scrollTop = area.scrollHeight; });
    await page.locator('#sheet [name="password"]').focus();
    await page.keyboard.press('Enter');
    await until(() => page.evaluate((field) => document.activeElement.name === field, refused), `${name}: the focus on ${refused}`);
    const [area, label, control] = await page.evaluate((field) => {
      const box = (element) => { const { top, bottom } = element.getBoundingClientRect(); return { top, bottom }; };
      const input = document.querySelector(`#sheet [name="${field}"]`);
      return [box(document.querySelector('#sheet .sheet-fields')), box(input.closest('.field').querySelector('.field-label')), box(input)];
    }, refused);
    assert.ok(label.top >= area.top && control.bottom <= area.bottom,
      `${name}: the label (${label.top}–${label.bottom}) and field (to ${control.bottom}) within ${area.top}–${area.bottom}`);
    page.expectNoErrors();
    await page.close();
  }
});

test('the buttons of a dialog\'s foot stand together on one line, in both languages and at both sizes', LIMIT, async () => {
  const dialogs = [
    // [section, state, opener]
    ['nodes', clientState(), 'node-auth'],
    ['nodes', clientState({ nodes: [JP_NODE] }), 'node-auth'],
    ['nodes', clientState(), 'node-import'],
    ['nodes', clientState(), 'node-manual'],
    ['nodes', clientState(), 'node-edit'],
    ['environments', clientState(), 'quick-new'],
    ['environments', clientState(), 'env-edit'],
    ['environments', clientState(), 'env-remove'],
    ['settings', clientState(), 'device-binding'],
  ];
  for (const viewport of [{ width: 1280, height: 820 }, { width: 1080, height: 680 }]) {
    for (const language of ['zh', 'en']) {
      for (const [section, state, opener] of dialogs) {
        const what = `${opener} ${language} ${viewport.width}×${viewport.height}`;
        const page = await workspace({ section, state, language, viewport });
        await page.locator(`#page [data-action="${opener}"]`).first().click();
        await page.locator('#sheet[open] .sheet-foot').waitFor();
        const tops = await sheet(page).locator('.sheet-foot button').evaluateAll(
          (buttons) => buttons.map((button) => [button.textContent, Math.round(button.getBoundingClientRect().top)]));
        assert.ok(tops.length >= 2, `${what}: ${JSON.stringify(tops)}`);
        assert.equal(new Set(tops.map(([, top]) => top)).size, 1, `${what}: ${JSON.stringify(tops)}`);
        await page.close();
      }
    }
  }
});

test('each form sends exactly the arguments of its command', LIMIT, async () => {
  const picked = '/home/u/二维码 节点.png';
  const cases = [
    // [name, section, state, opener, steps, command, arguments]
    ['environment form', 'environments', clientState(), 'env-edit', async (page) => {
      await page.locator('#sheet summary').click();
      await fill(page, { name: '  美国 主力 ', locale: ' en-US ', width: '1280', height: '820' });
      await page.locator('#sheet [data-group="scale"][data-value="125"]').click();
      await page.locator('#sheet [data-group="color"][data-value="dark"]').click();
    }, 'env_edit', { id: ENV.id, name: '美国 主力', region: 'us', node: US_NODE.id, locale: 'en-US', window: '1280x820', scale: '125', color: 'dark' }],
    ['manual node', 'nodes', clientState(), 'node-manual', async (page) => {
      await fill(page, { name: ' 办公 01 ', host: ' 198.51.100.4 ', port: '8080', username: ' bob', password: ' p w ' });
      await page.locator('#sheet [data-group="kind"][data-value="http"]').click();
      await page.locator('#sheet [data-group="region"][data-value="jp"]').click();
    }, 'node_add', { name: '办公 01', region: 'jp', kind: 'http', host: '198.51.100.4', port: '8080', username: ' bob', password: ' p w ' }],
    ['node edit', 'nodes', clientState(), 'node-edit', async (page) => {
      await fill(page, { name: ' 洛杉矶 02 ' });
    }, 'node_edit', { id: US_NODE.id, name: '洛杉矶 02', region: 'us' }],
    ['import from a link', 'nodes', clientState(), 'node-import', async (page) => {
      await fill(page, { link: ' ss://abc@host:1#x ', name: ' 东京 ' });
    }, 'node_import', { name: ' 东京 ', region: '', link: ' ss://abc@host:1#x ' }],
    ['import from a picture, the typed link left out', 'nodes', clientState(), 'node-import', async (page) => {
      await fill(page, { link: 'ss://typed' });
      await page.locator('#sheet [data-action="pick-picture"]').click();
      await page.locator('#sheet .picture-name:not([hidden])').waitFor();
    }, 'node_import_qr', { name: '', region: '', image: picked }],
    ['SOCKS5 credentials', 'nodes', clientState(), 'node-auth', async (page) => {
      await fill(page, { username: ' alice ', password: ' secret ' });
    }, 'node_auth', { id: US_NODE.id, mode: 'password', value: ' secret ', username: ' alice ' }],
    ['no credentials, whatever the fields hold', 'nodes', clientState(), 'node-auth', async (page) => {
      await fill(page, { username: 'alice' });
      await page.locator('#sheet [name="none"]').check();
    }, 'node_auth', { id: US_NODE.id, mode: 'none', value: '', username: '' }],
    ['a link-node credential from a link', 'nodes', clientState({ nodes: [JP_NODE] }), 'node-auth', async (page) => {
      await fill(page, { link: ' ss://full ' });
    }, 'node_auth', { id: JP_NODE.id, mode: 'link', value: ' ss://full ', username: '' }],
    ['a link-node credential from a picture', 'nodes', clientState({ nodes: [JP_NODE] }), 'node-auth', async (page) => {
      await fill(page, { link: 'ss://typed' });
      await page.locator('#sheet [data-action="pick-picture"]').click();
      await page.locator('#sheet .picture-name:not([hidden])').waitFor();
    }, 'node_auth', { id: JP_NODE.id, mode: 'qr', value: picked, username: '' }],
    ['new platform, values as typed', 'environments', clientState(), async (page) => {
      await page.locator('#tab-platforms').click();
      await openForm(page, 'platform-new');
    }, async (page) => {
      await fill(page, { name: ' 新站 ', url: ' https://new.example.com ' });
    }, 'platform_save', { id: '', name: ' 新站 ', url: ' https://new.example.com ' }],
    ['new channel', 'environments', clientState(), async (page) => {
      await page.locator('#tab-channels').click();
      await openForm(page, 'channel-new');
    }, async (page) => {
      await fill(page, { name: '美国主店', note: '北美\n第二行' });
      await page.locator('#sheet [name="platform"]').selectOption(PLATFORM.id);
      await page.locator('#sheet [name="environment"]').selectOption(ENV.id);
    }, 'channel_save', { id: '', name: '美国主店', platform: PLATFORM.id, environment: ENV.id, note: '北美\n第二行' }],
  ];
  for (const [name, section, state, opener, steps, command, args] of cases) {
    const page = await workspace({ section, state, commands: { [command]: () => '已保存。', 'plugin:dialog|open': () => picked } });
    if (typeof opener === 'string') await openForm(page, opener);
    else await opener(page);
    await steps(page);
    await page.locator('#sheet button[type=submit]').last().click();
    await until(() => page.callsOf(command).length > 0, `${name}: ${command}`);
    assert.deepEqual(sentChanges(page), [{ name: command, args }], name);
    await until(() => sheet(page).evaluate((dialog) => !dialog.open));
    page.expectNoErrors();
    await page.close();
  }
});

test('a form is sent once, and a refusal keeps it open with its input and the message as it came', LIMIT, async () => {
  const refusal = '节点名称不能超过 80 个字符 <script>';
  const answer = deferred();
  const page = await workspace({ commands: { node_add: () => answer.promise } });
  await openForm(page, 'node-manual');
  await fill(page, { name: '办公', host: '198.51.100.4', password: 'kept' });
  await page.locator('#sheet button[type=submit]').click();
  await until(() => page.callsOf('node_add').length > 0, 'node_add');
  // While the command runs the form cannot be sent again, by its button or by Enter.
  assert.equal(await page.locator('#sheet button[type=submit]').isDisabled(), true);
  await page.locator('#sheet [name="host"]').press('Enter');
  // Nor by a script, which does not look at the buttons.
  await page.locator('#sheet form').evaluate((form) => { form.requestSubmit(); form.requestSubmit(); });
  await settle(page);
  assert.equal(page.callsOf('node_add').length, 1);
  answer.reject(new Error(refusal));
  // The refusal either shows in the form or closes it: wait for whichever comes, then look.
  const isOpen = () => sheet(page).evaluate((dialog) => dialog.open);
  await until(async () => (await errorLine(page).isVisible()) || !(await isOpen()), 'the refusal');
  assert.equal(await isOpen(), true, 'the refusal closed the form');
  assert.deepEqual(await shownError(page), { text: refusal, kind: 'error' });
  assert.equal(await page.locator('#sheet [name="name"]').inputValue(), '办公');
  assert.equal(await page.locator('#sheet [name="password"]').inputValue(), 'kept');
  assert.equal(await page.locator('#banner').isHidden(), true, 'the refusal went to the bar too');
  await until(() => page.locator('#sheet button[type=submit]').isEnabled(), 'the button back');
  page.expectNoErrors();
});

test('Return on a save that is refused puts the focus on the field the refusal names, or back on the button', LIMIT, async () => {
  const port = '端口须为 1 到 65535 之间的整数';
  const address = '网站地址须以 http:// 或 https:// 开头';
  const locale = '网页语言代码无效：en_US!';
  const newPlatform = async (page) => {
    await page.locator('#tab-platforms').click();
    await openForm(page, 'platform-new');
  };
  // The environment form with a locale the form lets through, left in its folded block.
  const oddLocale = async (page) => {
    await editEnvironment(page);
    await page.locator('#sheet [name="locale"]').evaluate((input) => { input.value = 'en_US!'; });
  };
  const cases = [
    // [name, language, section, state, opener, fields to fill, the core program's refusal (null:
    //  the form's own), the message shown, the field then focused (null: the save button)]
    ['an import with no link', 'zh', 'nodes', clientState(), 'node-import', {}, null,
      '请粘贴节点链接，或选一张二维码图片。', 'link'],
    ['credentials with nothing filled in', 'zh', 'nodes', clientState(), 'node-auth', {}, null,
      '请填写完整用户名和密码，或明确选择无需认证。', 'username'],
    ['credentials in English with nothing filled in', 'en', 'nodes', clientState(), 'node-auth', {}, null,
      'Enter both user name and password, or choose explicitly that no credentials are needed.', 'username'],
    ['a port the core program refuses', 'zh', 'nodes', clientState(), 'node-manual',
      { name: '办公', host: '198.51.100.4', port: '0' }, port, port, 'port'],
    ['a port refused in the English interface', 'en', 'nodes', clientState(), 'node-manual',
      { name: 'Office', host: '198.51.100.4', port: '99999' }, port, port, 'port'],
    ['a web address the core program refuses', 'zh', 'environments', clientState(), newPlatform,
      { name: '新站', url: 'ftp://shop.example.com' }, address, address, 'url'],
    ['a web page language code refused under the folded "更多设置"', 'zh', 'environments', clientState(), oddLocale,
      {}, locale, locale, 'locale'],
    ['a refusal that names no field', 'zh', 'nodes', clientState(), 'node-manual',
      { name: '办公', host: '198.51.100.4' }, '凭据库不可用', '凭据库不可用', null],
  ];
  for (const [name, language, section, state, opener, values, refusal, shown, focused] of cases) {
    const answer = deferred();
    const refuse = () => answer.promise;
    const page = await workspace({ section, state, language, commands: { node_add: refuse, platform_save: refuse, env_edit: refuse } });
    if (typeof opener === 'string') await openForm(page, opener);
    else await opener(page);
    await fill(page, values);
    await page.locator('#sheet button[type=submit]').focus();
    await page.keyboard.press('Enter');
    if (refusal !== null) {
      await until(() => page.calls.some((call) => ['node_add', 'platform_save', 'env_edit'].includes(call.name)), `${name}: sent`);
      answer.reject(new Error(refusal));
    }
    assert.deepEqual(await shownError(page), { text: shown, kind: 'error' }, name);
    await until(() => page.locator('#sheet button[type=submit]').isEnabled(), `${name}: the button back`);
    await settle(page);
    // Held while the command ran, the button lost the focus; it does not stay with the page's body.
    const expected = focused === null ? '#sheet button[type=submit]' : `#sheet [name="${focused}"]`;
    assert.equal(await page.evaluate((css) => document.activeElement.matches(css), expected), true, `${name}: the focus on ${expected}`);
    // A field in a folded block is unfolded to take the focus.
    assert.equal(await page.evaluate(() => document.activeElement.closest('details:not([open])')), null, `${name}: folded`);
    page.expectNoErrors();
    await page.close();
  }
});

test('the quick form closes, waits for the refreshed state, then starts the new environment', LIMIT, async () => {
  let created = false;
  const quick = deferred();
  const answer = `环境编号 ${NEW_ENV.id}\n已导入节点“东京”（日本 · Shadowsocks）。\n已创建环境“日本 1”，使用节点“东京”。`;
  const page = await workspace({
    section: 'home',
    state: clientState({ nodes: [] }),
    commands: {
      env_quick: () => quick.promise.then(() => { created = true; return answer; }),
      start_environment: () => null,
    },
  });
  page.command('state', () => (created ? clientState({ environments: [ENV, NEW_ENV] }) : clientState({ nodes: [] })));
  await page.evaluate(() => document.querySelector('#page [data-section="environments"]').click());
  await openForm(page, 'quick-new');
  assert.equal(await page.locator('#sheet [name="link"]').isVisible(), true, 'no nodes: the link is asked for');
  await fill(page, { link: ' ss://new ' });
  await page.locator('#sheet button[name="go"][value="start"]').click();
  assert.deepEqual(await shownError(page), { text: '正在导入节点并识别出口地区，约十几秒……', kind: 'info' });
  await until(() => page.callsOf('env_quick').length > 0, 'env_quick');
  assert.equal(await page.locator('#sheet button[name="go"]:enabled').count(), 0, 'the buttons are held');
  quick.resolve();
  // The start comes, or the page says why it cannot start: wait for whichever comes first.
  const refused = page.locator('#banner.error');
  await until(async () => page.callsOf('start_environment').length > 0 || (await refused.isVisible()), 'start_environment');
  if (await refused.isVisible()) assert.fail(`no start: ${await refused.innerText()}`);

  assert.deepEqual(page.callsOf('env_quick'), [{ name: '', link: ' ss://new ', image: '', node: '' }]);
  assert.deepEqual(page.callsOf('start_environment'), [{ id: NEW_ENV.id, client: '', lang: 'zh', open: null }]);
  // The start came after a read of the state that was sent once the environment was made.
  const order = page.calls.map((call) => call.name).filter((name) => name !== 'native_heartbeat');
  assert.ok(order.slice(order.indexOf('env_quick'), order.indexOf('start_environment')).includes('state'), order.join(' '));
  assert.equal(await sheet(page).evaluate((dialog) => dialog.open), false);
  assert.match(await page.locator('#page .env-detail h2').innerText(), /日本 1/);
  assert.equal(await page.locator('#page tr.selected .env-name').innerText(), '日本 1');
  page.expectNoErrors();
});

test('the quick form with an existing node, and an answer that names no environment', LIMIT, async () => {
  const page = await workspace({
    section: 'environments',
    commands: { env_quick: () => '已创建环境。', 'plugin:dialog|open': () => '/tmp/qr.png' },
  });
  await openForm(page, 'quick-new');
  assert.equal(await page.locator('#sheet .link-block').isHidden(), true, 'an existing node needs no link');
  // A picture and a link chosen for a new node are left out once an existing node is chosen.
  await page.locator('#sheet [data-group="node"][data-value=""]').click();
  await fill(page, { link: 'ss://typed' });
  await page.locator('#sheet [data-action="pick-picture"]').click();
  assert.match(await page.locator('#sheet .picture-name').innerText(), /将从这张图片读取：qr\.png/);
  await page.locator('#sheet [data-group="node"]').nth(1).click();
  await page.locator('#sheet button[name="go"][value=""]').click();
  await until(() => page.callsOf('env_quick').length > 0);
  assert.deepEqual(page.callsOf('env_quick'), [{ name: '', link: '', image: '', node: JP_NODE.id }]);
  // Without the identifier line the form stays open after the refresh.
  await until(() => page.evaluate(() => !document.querySelector('#sheet button[name="go"]').disabled));
  assert.equal(await sheet(page).evaluate((dialog) => dialog.open), true);
  assert.deepEqual(page.callsOf('start_environment'), []);
  page.expectNoErrors();
});

test('a new node from a picture sends the picture and no link, even with a link typed', LIMIT, async () => {
  const page = await workspace({
    section: 'environments',
    state: clientState({ nodes: [] }),
    commands: { env_quick: () => { throw '二维码里没有节点链接'; }, 'plugin:dialog|open': () => ({ path: 'C:\\图片\\qr.jpg' }) },
  });
  await openForm(page, 'quick-new');
  await fill(page, { link: 'ss://typed', name: ' 我的 ' });
  await page.locator('#sheet [data-action="pick-picture"]').click();
  assert.equal(await page.locator('#sheet .picture-name').innerText(), '将从这张图片读取：qr.jpg');
  await page.locator('#sheet button[name="go"][value=""]').click();
  assert.deepEqual(await shownError(page), { text: '二维码里没有节点链接', kind: 'error' });
  assert.deepEqual(page.callsOf('env_quick'), [{ name: ' 我的 ', link: '', image: 'C:\\图片\\qr.jpg', node: '' }]);
  assert.equal(await page.locator('#sheet [name="link"]').inputValue(), 'ss://typed');
  page.expectNoErrors();
});

test('a new region in the environment form empties the node, lists its nodes and takes its locale', LIMIT, async () => {
  const page = await workspace({ section: 'environments' });
  await openForm(page, 'env-edit');
  const nodeChoice = () => page.locator('#sheet .node-choice [data-group="node"]').allInnerTexts();
  assert.deepEqual(await nodeChoice(), ['洛杉矶 01']);
  await page.locator('#sheet summary').click();
  await page.locator('#sheet [data-group="region"][data-value="jp"]').click();
  assert.deepEqual(await nodeChoice(), ['东京 <b>SS</b>', '大阪 VLESS'], 'names stay text');
  assert.equal(await page.locator('#sheet [name="node"]').inputValue(), '');
  assert.equal(await page.locator('#sheet [name="locale"]').inputValue(), 'ja-JP');
  assert.equal(await page.locator('#sheet .node-choice [aria-pressed="true"]').count(), 0);
  await page.locator('#sheet [data-group="region"][data-value="us"]').click();
  await page.locator('#sheet [data-group="region"][data-value="jp"]').click();
  await page.locator('#sheet .node-choice [data-value="' + JP_NODE_2.id + '"]').click();
  assert.equal(await page.locator('#sheet [name="node"]').inputValue(), JP_NODE_2.id);
  page.expectNoErrors();
});

test('the nodes section: addresses, a check in each language, and deleting', LIMIT, async () => {
  for (const [language, passed, failedPrefix] of [
    ['zh', 'TLS 已核验 · 已连接 127.0.0.1:1080 · 地区 美国', '出口或地区不符，节点未通过检测：'],
    ['en', 'TLS verified', null],
  ]) {
    const check = deferred();
    const page = await workspace({ language, commands: { node_check: () => check.promise } });
    const entries = page.locator('#page article.node');
    assert.deepEqual(await entries.locator('.node-address').allInnerTexts(),
      ['203.0.113.10:1080', '[2001:db8::7]:8388', 'osaka.example.jp:443']);
    await entries.first().locator('[data-action="node-check"]').click();
    await until(async () => (await entries.first().locator('[data-action="node-check"]').innerText()) !== (language === 'zh' ? '检测出口' : 'Check exit'));
    assert.deepEqual(page.callsOf('node_check'), [{ id: US_NODE.id }]);
    assert.equal(await page.locator('#page [data-action="node-manual"]').isDisabled(), true, 'busy');
    check.resolve('节点「洛杉矶 01」核对通过：已连接 127.0.0.1:1080 · 地区 美国');
    await entries.first().locator('.node-check').waitFor();
    assert.equal(await entries.first().locator('.node-check-text').innerText(), passed);
    assert.match(await entries.first().locator('.node-check').innerText(), /\d\d:\d\d:\d\d/);
    if (failedPrefix) {
      page.command('node_check', () => { throw '无法连接节点 203.0.113.10:1080'; });
      await entries.first().locator('[data-action="node-check"]').click();
      await until(async () => (await entries.first().locator('.node-check-text').innerText()) === '无法连接节点 203.0.113.10:1080');
      assert.equal(await page.locator('#banner').innerText(), failedPrefix + '无法连接节点 203.0.113.10:1080');
      assert.equal(await entries.first().locator('.badge').innerText(), '未通过');
    }
    // A node that an environment uses cannot be deleted; another one asks first.
    assert.equal(await entries.nth(0).locator('[data-action="node-remove"]').isDisabled(), true);
    page.command('node_remove', () => '已删除节点。');
    await entries.nth(1).locator('[data-action="node-remove"]').click();
    await page.locator('#sheet [data-action="confirm-yes"]').click();
    await until(() => page.callsOf('node_remove').length > 0);
    assert.deepEqual(page.callsOf('node_remove'), [{ id: JP_NODE.id }]);
    page.expectNoErrors();
    await page.close();
  }
});

test('the backups form: sizes, kinds, and each action with its confirmation and picker', LIMIT, async () => {
  const page = await workspace({
    section: 'environments',
    commands: { backup: () => '备份完成。', 'plugin:dialog|open': () => '/home/u/导出' },
  });
  await openForm(page, 'env-backups');
  const rows = page.locator('#sheet .backup-row .backup-meta');
  assert.deepEqual(await rows.allInnerTexts(), ['0 个文件 · 0 字节 · 备份', '12 个文件 · 1.00 MiB · 恢复前自动备份', '3 个文件 · 0.00 MiB · snapshot']);

  // Declining the restore, by "取消" or by Escape, goes back to the list and sends nothing.
  for (const decline of [() => page.locator('#sheet [data-action="confirm-no"]').click(), () => page.keyboard.press('Escape')]) {
    await page.locator('#sheet .backup-row [data-backup="restore"]').nth(1).click();
    await page.locator('#sheet [data-action="confirm-yes"]').waitFor();
    await decline();
    await page.locator('#sheet[open] .backup-list').waitFor();
  }
  await settle(page);
  assert.deepEqual(page.callsOf('backup'), []);

  const steps = [
    // [button, index, confirm?, arguments]
    ['restore', 1, true, { action: 'restore', environment: ENV.id, argument: 'b-mib', folder: '' }],
    ['export', 0, false, { action: 'export', environment: ENV.id, argument: 'b-empty', folder: '/home/u/导出' }],
    ['import', 0, false, { action: 'import', environment: ENV.id, argument: '/home/u/导出', folder: '' }],
    ['create', 0, false, { action: 'create', environment: ENV.id, argument: '', folder: '' }],
    ['archive', 0, true, { action: 'archive', environment: ENV.id, argument: '', folder: '' }],
    ['delete', 2, true, { action: 'delete', environment: ENV.id, argument: 'b-odd', folder: '' }],
  ];
  for (const [action, index, confirm, args] of steps) {
    const before = page.callsOf('backup').length;
    await page.locator(`#sheet [data-backup="${action}"]`).nth(index).click();
    if (confirm) await page.locator('#sheet [data-action="confirm-yes"]').click();
    await until(() => page.callsOf('backup').length > before);
    assert.deepEqual(page.callsOf('backup').at(-1), args, action);
    // The form comes back with the refreshed list.
    await page.locator('#sheet .backup-list').waitFor();
  }
  assert.deepEqual(page.callsOf('plugin:dialog|open').map((args) => args.options), [
    { title: '选择私密的备份导出文件夹', directory: true },
    { title: '选择此环境导出的备份目录包', directory: true },
  ]);

  // A refusal shows in the reopened form.
  page.command('backup', () => { throw '运行中的环境不能备份'; });
  await page.locator('#sheet [data-backup="create"]').click();
  assert.deepEqual(await shownError(page), { text: '运行中的环境不能备份', kind: 'error' });
  page.expectNoErrors();
});

test('settings: the protection check, the proxy engine and the diagnostics pickers', LIMIT, async () => {
  const page = await workspace({
    section: 'settings',
    commands: {
      protection_status: () => { throw '系统宿主绑定的工作区与当前界面不同'; },
      'plugin:dialog|open': (args) => (args.options.directory ? '/home/u/诊断' : null),
      diagnostics_export: () => '已导出本地诊断摘要：/home/u/诊断/x.json',
    },
  });
  await page.locator('#page [data-action="settings-check"]').click();
  await until(async () => (await page.locator('#page .protection-result').innerText()) !== '');
  assert.equal(await page.locator('#page .protection-result').innerText(), '没有就绪：系统宿主绑定的工作区与当前界面不同');

  // A cancelled picker does nothing.
  await page.locator('#page [data-action="settings-proxy-engine"]').click();
  await until(() => page.callsOf('plugin:dialog|open').length === 1);
  await settle(page);
  assert.deepEqual(page.callsOf('core_set'), []);
  await page.locator('#page [data-action="settings-diagnostics"]').click();
  await until(() => page.callsOf('diagnostics_export').length > 0);
  assert.deepEqual(page.callsOf('diagnostics_export'), [{ directory: '/home/u/诊断' }]);
  assert.deepEqual(page.callsOf('plugin:dialog|open').map((args) => args.options), [
    { title: '选择 sing-box 程序', directory: false },
    { title: '选择诊断摘要保存目录', directory: true },
  ]);
  page.expectNoErrors();

  // On Windows the engine picker offers only programs.
  const windows = await workspace({
    section: 'settings',
    state: clientState({ runtime: { ...clientState().runtime, platform: 'windows' } }),
    commands: { 'plugin:dialog|open': () => '/opt/sing-box.exe', core_set: () => '已登记。' },
  });
  await windows.locator('#page [data-action="settings-proxy-engine"]').click();
  await until(() => windows.callsOf('core_set').length > 0);
  assert.deepEqual(windows.callsOf('plugin:dialog|open')[0].options.filters, [{ name: '选择 sing-box 程序', extensions: ['exe'] }]);
  assert.deepEqual(windows.callsOf('core_set'), [{ path: '/opt/sing-box.exe' }]);
});

test('the app-network, activity-log and settings sections show what the client state reports', LIMIT, async () => {
  const at = new Date(2026, 0, 2, 3, 4, 5);
  const state = clientState({
    audit: [{ message: '删除节点“<b>旧</b>”', at: at.getTime() / 1000 }],
    proxyCore: { path: '/opt/sing-box', sha256: 'cd'.repeat(32), expectedVersion: '' },
  });
  const page = await workspace({ section: 'applicationRoutes', state });
  assert.deepEqual(await page.locator('#page .card .detail').allInnerTexts(), [
    'Google Chrome\n专用副本 126.0.1', 'Codex\n已准备专用副本', 'Claude Code\n本机没有安装，或还没有准备专用副本',
  ]);

  await page.evaluate(() => document.querySelector('#nav [data-section="audit"]').click());
  await page.locator('#page .audit-row').waitFor();
  assert.equal(await page.locator('#page .audit-message').innerText(), '删除节点“<b>旧</b>”');
  assert.equal(await page.locator('#page .audit-time').innerText(), '01/02 03:04:05');

  await page.evaluate(() => document.querySelector('#nav [data-section="settings"]').click());
  await page.locator('#page .settings-card').first().waitFor();
  const notes = await page.locator('#page .settings-card .card-note').allInnerTexts();
  assert.deepEqual(notes, ['Language', 'Google Chrome 126.0.1', '代理引擎 sing-box · 所需版本 1.14.4']);
  assert.match(await page.locator('#page .settings-card').nth(3).innerText(), /SHA-256\s+(cd){32}/);
  // While a command runs the settings buttons wait, except the device binding.
  const done = deferred();
  page.command('chrome_prepare', () => done.promise);
  await page.locator('#page [data-action="settings-browser-files"]').click();
  await until(() => page.locator('#page [data-action="settings-diagnostics"]').isDisabled(), 'busy');
  assert.equal(await page.locator('#page [data-action="device-binding"]').isEnabled(), true);
  done.resolve('已准备浏览器文件：Google Chrome 126.0.1');
  await until(() => page.locator('#page [data-action="settings-diagnostics"]').isEnabled(), 'idle');
  assert.equal(await page.locator('#banner').innerText(), '已准备浏览器文件：Google Chrome 126.0.1');
  page.expectNoErrors();
});

test('the device-binding form shows the proof and stays open', LIMIT, async () => {
  const challenge = 'quorl-device-bind-v1.' + 'A'.repeat(43);
  const page = await workspace({ section: 'settings' });
  await openForm(page, 'device-binding');
  await fill(page, { challenge: `  ${challenge} ` });
  await page.locator('#sheet button[type=submit]').click();
  await page.locator('#sheet [name="proof"]').waitFor();
  const proof = JSON.parse(await page.locator('#sheet [name="proof"]').inputValue());
  assert.deepEqual(Object.keys(proof), ['message', 'publicKey', 'signature']);
  assert.equal(proof.message, challenge);
  assert.equal(await sheet(page).evaluate((dialog) => dialog.open), true);
  assert.equal(await errorLine(page).isHidden(), true);
  page.expectNoErrors();
});

test('every section and form of this page has its English text', LIMIT, async () => {
  for (const runtime of [clientState().runtime, { ...clientState().runtime, ...LOCKED }]) {
    const state = clientState({ runtime, proxyCore: { path: '/opt/sing-box', sha256: 'ab'.repeat(32), expectedVersion: '1.14.4' } });
    const page = await workspace({ section: 'nodes', state, language: 'en' });
    const forms = [
      ['nodes', 'node-manual'], ['nodes', 'node-import'], ['nodes', 'node-edit'], ['nodes', 'node-auth'],
      ['settings', 'device-binding'],
    ];
    for (const [section, action] of forms) {
      await page.evaluate((s) => document.querySelector(`#nav [data-section="${s}"]`).click(), section);
      await openForm(page, action);
      await page.keyboard.press('Escape');
    }
    for (const section of ['applicationRoutes', 'audit', 'settings']) {
      await page.evaluate((s) => document.querySelector(`#nav [data-section="${s}"]`).click(), section);
      await page.locator('#page .heading').first().waitFor();
    }
    await page.evaluate(() => document.querySelector('#nav [data-section="environments"]').click());
    for (const action of ['quick-new', 'env-edit', 'env-backups']) {
      await openForm(page, action);
      await page.keyboard.press('Escape');
    }
    const jpAuth = await workspace({ section: 'nodes', state: clientState({ runtime, nodes: [JP_NODE] }), language: 'en' });
    await openForm(jpAuth, 'node-auth');
    assert.deepEqual(await page.evaluate(() => QuorlI18n.missing()), []);
    assert.deepEqual(await jpAuth.evaluate(() => QuorlI18n.missing()), []);
    page.expectNoErrors();
    await page.close();
    await jpAuth.close();
  }
});

test('every dialog has a head with a × named "关闭" that does what "取消" does, and a rule above its actions', LIMIT, async () => {
  for (const [language, name] of [['zh', '关闭'], ['en', 'Close']]) {
    const page = await workspace({ section: 'environments', language, commands: { env_remove: () => '' } });
    const close = sheet(page).getByRole('button', { name, exact: true });
    await openForm(page, 'quick-new');
    assert.equal(await close.textContent(), '×', language);
    const head = await sheet(page).locator('.sheet-head').evaluate((part) => part.querySelector('h2') !== null);
    assert.equal(head, true, `${language}: the × beside the title`);
    const rule = await sheet(page).locator('.sheet-foot').evaluate((part) => getComputedStyle(part).borderTopStyle);
    assert.equal(rule, 'solid', `${language}: a rule above the action row`);
    await close.click();
    assert.equal(await page.locator('#sheet[open]').count(), 0, `${language}: the × closes a form`);
    // A form without fields opens on its first button, not on the ×.
    await openForm(page, 'env-backups');
    assert.equal(await page.evaluate(() => document.activeElement.closest('.sheet-fields') !== null), true,
      `${language}: the backups form opens on its first button`);
    await close.click();

    // On a confirmation the × answers as "取消": nothing is removed.
    await page.locator('.env-detail [data-action="env-remove"]').click();
    await close.click();
    assert.equal(await page.locator('#sheet[open]').count(), 0, `${language}: the × closes a confirmation`);
    await page.locator('.env-detail [data-action="env-remove"]').click();
    await page.locator('#sheet [data-action="confirm-yes"]').click();
    await until(() => page.callsOf('env_remove').length === 1, 'the action still removes');
    assert.equal(page.callsOf('env_remove').length, 1, `${language}: only the confirmed removal was sent`);
  }
});

test('the × stays usable while a form is sent, and closing then leaves the answer to the bar', LIMIT, async () => {
  const held = deferred();
  const page = await workspace({ section: 'environments', commands: { env_edit: () => held.promise } });
  await openForm(page, 'env-edit');
  await sheet(page).locator('button[type=submit]').click();
  await until(() => page.callsOf('env_edit').length === 1, 'env_edit sent');
  const close = sheet(page).locator('.sheet-close');
  assert.equal(await close.isDisabled(), false);
  await close.click();
  held.reject(new Error('环境名称已存在'));
  await until(async () => (await page.locator('#banner').textContent()) === '环境名称已存在', 'the refusal in the bar');
});
