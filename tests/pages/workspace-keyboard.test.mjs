// The workspace page by keyboard: the focus survives redraws, dialogs and the end of a run, the
// page area scrolls from the keyboard, the environment tabs follow the tabs pattern, a
// confirmation opens on "取消", and Tab goes round inside a dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './harness.mjs';
import {
  ENV_JP, ENV_US, NODE_US, PLATFORM, clientState, openWorkspace, session, settle, until, usePages,
} from './workspace-core-state.mjs';

const pages = usePages();
const ENVIRONMENTS = `index.html?section=environments&environment=${ENV_US}`;

// The focused element as the page shows it: its place among the document's buttons, its text,
// and the block it stands in.
const focused = (page) => page.evaluate(() => {
  const active = document.activeElement;
  return [
    [...document.querySelectorAll('button')].indexOf(active),
    active.textContent,
    active.closest('#sidebar, .env-table, .env-detail, .channel, [role="tablist"]')?.className ?? active.id,
  ];
});

const isFocused = (page, css) => page.evaluate((selector) => document.activeElement === document.querySelector(selector), css);
const sheetOpen = (page) => page.evaluate(() => document.getElementById('sheet').open);
const sentNothingOf = (page, names) => page.calls.filter((call) => names.includes(call.name));

// Waits until the page draws `text` in the element of `selector` (checked at each change of the
// document): a wait for the page's own redraw, not for time.
function drawn(page, selector, text) {
  return page.evaluate(([css, expected]) => new Promise((done) => {
    const holds = () => document.querySelector(css)?.textContent.includes(expected);
    if (holds()) return done();
    new MutationObserver((_, observer) => {
      if (!holds()) return;
      observer.disconnect();
      done();
    }).observe(document, { subtree: true, childList: true, characterData: true });
  }), [selector, text]);
}

// A periodic read, and its redraw.
async function periodicRead(page) {
  const reads = page.callsOf('state').length;
  await page.clock.runFor(15000);
  await until(page, () => page.callsOf('state').length === reads + 1, 'the periodic read');
  await settle(page);
}

test('a redraw leaves the focus on the same control, whatever it is', async () => {
  const cases = [
    // [address, control to focus]
    [ENVIRONMENTS, '.env-detail [data-action="env-launch"]'],
    [ENVIRONMENTS, '.env-table tr:nth-child(2) [data-action="env-launch"]'],
    [ENVIRONMENTS, '.env-detail [data-action="env-edit"]'],
    [ENVIRONMENTS, '.env-detail [data-group="app"][data-value="claude-code"]'],
    ['index.html?section=channels', '.channel [data-action="channel-edit"]'],
    ['index.html?section=channels', '#tab-channels'],
    ['index.html?section=nodes', '#nav [data-section="nodes"]'],
    ['index.html', '#page [data-section="environments"]'],
    ['index.html', '#language [data-lang="en"]'],
  ];
  for (const [address, control] of cases) {
    const page = await openWorkspace(pages, { address, commands: { state: () => clientState() } });
    await page.locator(control).focus();
    const before = await focused(page);
    await periodicRead(page);
    assert.deepEqual(await focused(page), before, control);
    assert.equal(await page.locator(control).evaluate((element) => element === document.activeElement), true, control);
  }
});

test('a control that goes hands the focus to its nearest neighbour that stays, never to a farther one', async () => {
  // The apps offered beside an environment are those with a prepared copy: Codex goes when its
  // copy does, and of the two options before it, "Claude Code" stands next to it.
  const codex = (version) => clientState({
    copies: [
      { name: 'chrome', label: 'Google Chrome', kind: 'desktop', version: '126.0' },
      { name: 'claude-code', label: 'Claude Code', kind: 'cli', version: '1.0' },
      { name: 'codex', label: 'Codex', kind: 'cli', version },
    ],
  });
  let state = codex('2.0');
  const page = await openWorkspace(pages, { address: ENVIRONMENTS, commands: { state: () => state } });
  const option = (value) => `.env-detail [data-group="app"][data-value="${value}"]`;
  assert.deepEqual(await page.locator('.env-detail [data-group="app"]').allTextContents(), ['仅浏览器', 'Claude Code', 'Codex']);
  await page.locator(option('codex')).focus();
  state = codex(null);
  await periodicRead(page);
  assert.equal(await page.locator(option('codex')).count(), 0, 'Codex went');
  assert.equal(await isFocused(page, option('claude-code')), true, 'the focus on "Claude Code"');
  page.expectNoErrors();
});

test('Return on a focused "启动" starts the run, and Return again after a redraw cancels it', async () => {
  let sessions = {};
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    commands: {
      state: () => clientState({ sessions }),
      start_environment: () => { sessions = { [ENV_US]: session() }; },
      stop_environment: () => null,
    },
  });
  const launch = page.locator('.env-detail [data-action="env-launch"]');
  await launch.focus();
  await periodicRead(page);
  await page.keyboard.press('Enter');
  await until(page, () => page.callsOf('start_environment').length === 1, 'Return starts');
  await page.fire('session', { id: ENV_US, session: session() });
  await until(page, async () => (await launch.textContent()) === '取消', 'the start shows');
  await periodicRead(page);
  assert.equal(await launch.evaluate((element) => element === document.activeElement), true, '"取消" has the focus');
  await page.keyboard.press('Enter');
  await until(page, () => page.callsOf('stop_environment').length === 1, 'Return again cancels');
  assert.equal(page.callsOf('start_environment').length, 1);
  page.expectNoErrors();
});

test('a control disabled while its command runs gets the focus back when it ends, unless the user moved on', async () => {
  let copy = deferred();
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS, commands: { state: () => clientState(), env_copy: () => copy.promise },
  });
  const copyButton = page.locator('.env-detail [data-action="env-copy"]');
  const hasFocus = () => copyButton.evaluate((element) => element === document.activeElement);
  await copyButton.focus();
  await page.keyboard.press('Enter');
  await until(page, () => copyButton.isDisabled(), 'busy while copying');
  copy.resolve('已复制环境。');
  await until(page, async () => !(await copyButton.isDisabled()), 'copied');
  await settle(page);
  assert.equal(await hasFocus(), true, 'the focus is back on "复制配置"');

  copy = deferred();
  await page.keyboard.press('Enter');
  await until(page, () => copyButton.isDisabled(), 'busy again');
  await page.locator('#env-search').focus();
  copy.resolve('已复制环境。');
  await until(page, async () => !(await copyButton.isDisabled()), 'copied again');
  await settle(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'env-search', 'the user\'s new focus stays');
});

test('the page area is a named Tab stop that scrolls by keyboard and takes no focus by itself', async () => {
  for (const [language, name] of [['zh', '网络'], ['en', 'App network']]) {
    const page = await openWorkspace(pages, {
      address: 'index.html?section=applicationRoutes', language, viewport: { width: 1080, height: 480 },
      commands: { state: () => clientState() },
    });
    const main = page.locator('#main');
    assert.ok(await main.evaluate((area) => area.scrollHeight > area.clientHeight), `${language}: the section overflows`);
    await periodicRead(page);
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, `${language}: a redraw focuses nothing`);
    assert.equal(await page.getByRole('main', { name, exact: true }).count(), 1, `${language}: named after its section`);

    await page.locator('#collapse').focus();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'main', `${language}: the Tab after the sidebar`);
    assert.match(await main.evaluate((area) => getComputedStyle(area).boxShadow), /inset/, `${language}: a focus ring`);
    await page.keyboard.press('PageDown');
    await until(page, () => main.evaluate((area) => area.scrollTop > 0), `${language}: Page Down scrolls`);
    await periodicRead(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'main', `${language}: the focus stays on the area`);
  }
});

test('the environment tabs are one Tab stop; the arrows, Home and End choose a tab', async () => {
  const page = await openWorkspace(pages, { address: ENVIRONMENTS, commands: { state: () => clientState() } });
  const state = () => page.evaluate(() => ({
    stops: [...document.querySelectorAll('[role="tab"]')].filter((tab) => tab.tabIndex === 0).map((tab) => tab.id),
    focused: document.activeElement.id,
    selected: document.querySelector('[role="tab"][aria-selected="true"]').id,
    panel: document.querySelector('[role="tabpanel"]').getAttribute('aria-labelledby'),
  }));
  const chosen = (id) => ({ stops: [id], focused: id, selected: id, panel: id });
  await page.locator('#tab-profiles').focus();
  assert.deepEqual(await state(), chosen('tab-profiles'));
  const keys = [
    // [key, the tab chosen after it]
    ['ArrowRight', 'tab-channels'],
    ['ArrowRight', 'tab-platforms'],
    ['ArrowRight', 'tab-profiles'],
    ['ArrowLeft', 'tab-platforms'],
    ['Home', 'tab-profiles'],
    ['End', 'tab-platforms'],
    ['ArrowLeft', 'tab-channels'],
  ];
  for (const [key, id] of keys) {
    await page.keyboard.press(key);
    assert.deepEqual(await state(), chosen(id), `${key} to ${id}`);
  }
  assert.equal(await page.locator('.channel').count(), 1, 'the channels tab shows its list');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), null, 'Tab leaves the tab bar');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tab-channels', 'and comes back to the chosen tab');
  page.expectNoErrors();
});


test('after a dialog, the focus goes to its opener as the page draws it anew, or to what took its place', async () => {
  const withoutPlatforms = { platforms: [], channels: [] };
  const cases = [
    // [name, address, state before and after the save, steps before the opener, the opener,
    //  fields to fill, how the dialog ends, the command it sends, the control focused after]
    ['quick "只创建"', ENVIRONMENTS, [{}, {}], null, '#page [data-action="quick-new"]', {},
      'Enter:#sheet button[name="go"][value=""]', 'env_quick', '#page [data-action="quick-new"]'],
    ['quick "只创建" from the box of an empty list, which goes', 'index.html?section=environments',
      [{ environments: [] }, {}], null, '#page .empty [data-action="quick-new"]', {},
      'Enter:#sheet button[name="go"][value=""]', 'env_quick', '#page .heading [data-action="quick-new"]'],
    ['environment edit', ENVIRONMENTS, [{}, {}], null, '.env-detail [data-action="env-edit"]', {},
      'Enter:#sheet button[type="submit"]', 'env_edit', '.env-detail [data-action="env-edit"]'],
    ['platform edit', ENVIRONMENTS, [{}, {}], '#tab-platforms', `[data-action="platform-edit"][data-id="${PLATFORM}"]`, {},
      'Enter:#sheet button[type="submit"]', 'platform_save', `[data-action="platform-edit"][data-id="${PLATFORM}"]`],
    ['a first platform, whose button then goes', 'index.html?section=channels', [withoutPlatforms, { channels: [] }], null,
      '#page [data-action="platform-new"]', { name: 'Shop', url: 'https://shop.example' },
      'Enter:#sheet button[type="submit"]', 'platform_save', '#page [data-action="channel-new"]'],
    ['manual node', 'index.html?section=nodes', [{}, {}], null, '#page [data-action="node-manual"]',
      { name: 'Office', host: '198.51.100.4' }, 'Enter:#sheet button[type="submit"]', 'node_add', '#page [data-action="node-manual"]'],
    ['node edit', 'index.html?section=nodes', [{}, {}], null, `[data-action="node-edit"][data-id="${NODE_US}"]`, {},
      'Enter:#sheet button[type="submit"]', 'node_edit', `[data-action="node-edit"][data-id="${NODE_US}"]`],
    ['Escape after a run\'s event redrew the page', ENVIRONMENTS, [{}, {}], null, '.env-detail [data-action="env-edit"]', {},
      'Escape', null, '.env-detail [data-action="env-edit"]'],
  ];
  // The state read after the save names another client version, which the sidebar shows: its
  // drawing is the page's redraw after the save.
  const savedVersion = '0.9.3';
  for (const [name, address, [before, after], step, opener, values, end, command, focus] of cases) {
    let saved = false;
    const page = await openWorkspace(pages, {
      address,
      commands: {
        state: () => clientState(saved ? { ...after, version: savedVersion } : before),
        [command ?? 'none']: () => { saved = true; return command === 'env_quick' ? `已创建环境。\n环境编号 ${ENV_JP}` : '已保存。'; },
      },
    });
    if (step) await page.locator(step).click();
    await page.locator(opener).focus();
    await page.keyboard.press('Enter');
    await until(page, () => sheetOpen(page), `${name}: the dialog opens`);
    for (const [field, value] of Object.entries(values)) await page.locator(`#sheet [name="${field}"]`).fill(value);
    // A run's event redraws the page under the open dialog, as it may at any time.
    await page.fire('session', { id: ENV_JP, session: session({ running: false, stage: 0 }) });
    await page.evaluate(() => {
      window.dialogClosed = new Promise((done) => document.getElementById('sheet').addEventListener('close', done, { once: true }));
    });
    if (end === 'Escape') {
      await page.keyboard.press('Escape');
    } else {
      await page.locator(end.slice('Enter:'.length)).focus();
      await page.keyboard.press('Enter');
    }
    // The page has handled the dialog's close (its own listener comes first) and, after a save,
    // drawn the state read that followed it; then the focus has come where it goes.
    await page.evaluate(() => window.dialogClosed);
    if (command) await drawn(page, '#foot-version', savedVersion);
    assert.equal(await isFocused(page, focus), true, `${name}: the focus on ${focus}`);
    page.expectNoErrors();
    await page.close();
  }
});

test('the run output keeps the focus and its open state through the redraws of a run', async () => {
  const running = { [ENV_US]: session({ stage: 5, admitted: true, lines: ['第一行', '第二行'] }) };
  const redraws = [
    ['a run\'s event', (page) => page.fire('session', { id: ENV_US, session: running[ENV_US] })],
    ['a periodic read', periodicRead],
  ];
  const keys = [
    // [keys pressed on the focused summary, the block open after]
    [[], false],
    [['Space'], true],
    [['Enter'], true],
    [['Space', 'Space'], false],
  ];
  for (const [redrawn, redraw] of redraws) {
    for (const [pressed, open] of keys) {
      const what = `${redrawn} after ${pressed.join(', ') || 'no key'}`;
      const page = await openWorkspace(pages, { address: ENVIRONMENTS, commands: { state: () => clientState({ sessions: running }) } });
      const summary = '.env-detail .run-output-block summary';
      await page.locator(summary).focus();
      for (const key of pressed) await page.keyboard.press(key);
      await redraw(page);
      await redraw(page);
      assert.equal(await isFocused(page, summary), true, `${what}: the focus stays`);
      assert.equal(await page.locator('.env-detail .run-output-block').evaluate((block) => block.open), open, `${what}: open`);
      await page.close();
    }
  }
});

test('Return on "停止" ends the run and leaves the focus on the launch control that stays in its place', async () => {
  const cases = [
    // [address, the stop button, the control that takes the focus, its label after]
    [ENVIRONMENTS, '.env-detail [data-action="env-stop"]', '.env-detail [data-action="env-launch"]', '启动'],
    ['index.html?section=channels', '.channel [data-action="env-stop"]', '.channel [data-action="channel-launch"]', '启动环境'],
  ];
  for (const [address, stop, launch, label] of cases) {
    let sessions = { [ENV_US]: session({ stage: 5, admitted: true }) };
    const page = await openWorkspace(pages, {
      address,
      commands: {
        state: () => clientState({ sessions }),
        stop_environment: () => { sessions = { [ENV_US]: session({ stage: 5, admitted: true, running: false }) }; },
      },
    });
    await page.locator(stop).focus();
    await page.keyboard.press('Enter');
    await until(page, () => page.callsOf('stop_environment').length === 1, `${address}: stop sent`);
    await until(page, async () => (await page.locator(stop).count()) === 0, `${address}: "停止" goes`);
    assert.equal(await isFocused(page, launch), true, `${address}: the focus on the launch control`);
    assert.equal(await page.locator(launch).textContent(), label);
    // The focus stays there through the redraws that follow.
    await periodicRead(page);
    assert.equal(await isFocused(page, launch), true, `${address}: the focus stays`);
    page.expectNoErrors();
    await page.close();
  }
});

test('Return on "重试停止" while the host refuses heartbeats leaves the focus on the environment\'s card or entry', async () => {
  const refused = '系统控制保活已失效';
  const launchOff = { protectedLaunch: false, unavailableReason: refused };
  const cases = [
    // [address, the stop button, the launch control that stays off, the block that takes the focus]
    [ENVIRONMENTS, '.env-detail [data-action="env-stop"]', '.env-detail [data-action="env-launch"]', '.env-detail'],
    ['index.html?section=channels', '.channel [data-action="env-stop"]', '.channel [data-action="channel-launch"]', '.channel'],
  ];
  for (const [address, stop, launch, block] of cases) {
    let sessions = { [ENV_US]: session({ stage: 5, admitted: true, stopping: true }) };
    const page = await openWorkspace(pages, {
      address,
      commands: {
        state: () => clientState({ sessions, runtime: launchOff }),
        native_heartbeat: () => { throw refused; },
        stop_environment: () => { sessions = { [ENV_US]: session({ stage: 5, admitted: true, running: false }) }; },
      },
    });
    await page.clock.runFor(1000);
    await settle(page);
    assert.equal(await page.locator(stop).textContent(), '重试停止', address);
    await page.locator(stop).focus();
    await page.keyboard.press('Enter');
    await until(page, () => page.callsOf('stop_environment').length === 1, `${address}: stop sent`);
    await until(page, async () => (await page.locator(stop).count()) === 0, `${address}: "重试停止" goes`);
    assert.equal(await page.locator(launch).isDisabled(), true, `${address}: the launch control stays off`);
    assert.equal(await isFocused(page, block), true, `${address}: the focus on ${block}`);
    // The focus stays there through the redraws and failed heartbeats that follow, and Tab goes
    // on from there into the block.
    await periodicRead(page);
    await page.clock.runFor(1000);
    await settle(page);
    assert.equal(await isFocused(page, block), true, `${address}: the focus stays on ${block}`);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate((css) => document.querySelector(css).contains(document.activeElement), block), true,
      `${address}: Tab goes on inside ${block}`);
    page.expectNoErrors();
    await page.close();
  }
});

test('after a confirmed deletion the focus goes to the next row of the list, or to its heading, never to a red button', async () => {
  const spare = (n) => ({ id: `abababab-000${n}-4000-8000-000000000000`, name: `Spare ${n}`, region: 'us', kind: 'socks5', host: '127.0.0.9', port: 1080, usedBy: [] });
  const cases = [
    // [name, address, steps before, the delete button, the state before, the block focused after]
    ['a node with a row after it', 'index.html?section=nodes', [], `[data-action="node-remove"][data-id="${spare(1).id}"]`,
      { nodes: [spare(1), spare(2)] }, '#page article.node:nth-child(1)', 'Spare 2'],
    ['the last node', 'index.html?section=nodes', [], `[data-action="node-remove"][data-id="${spare(2).id}"]`,
      { nodes: [spare(1), spare(2)] }, '#page h1', '网络节点'],
    ['the only node', 'index.html?section=nodes', [], `[data-action="node-remove"][data-id="${spare(1).id}"]`,
      { nodes: [spare(1)] }, '#page h1', '网络节点'],
    ['the selected environment', ENVIRONMENTS, [], `.env-detail [data-action="env-remove"][data-id="${ENV_US}"]`, {}, '.env-detail', 'Shop JP'],
    ['a channel', 'index.html?section=channels', [], '[data-action="channel-remove"]', {}, '#page h1', '环境管理'],
    ['a platform', ENVIRONMENTS, ['#tab-platforms'], '[data-action="platform-remove"]', { channels: [] }, '#page h1', '环境管理'],
  ];
  const removing = { node_remove: 'nodes', env_remove: 'environments', channel_remove: 'channels', platform_remove: 'platforms' };
  for (const [name, address, steps, remove, before, block, shows] of cases) {
    let state = clientState(before);
    const commands = { state: () => state };
    for (const [command, list] of Object.entries(removing)) {
      commands[command] = ({ id }) => {
        state = { ...state, [list]: state[list].filter((each) => each.id !== id) };
        return '已删除。';
      };
    }
    const page = await openWorkspace(pages, { address, commands });
    for (const step of steps) await page.locator(step).click();
    await page.locator(remove).focus();
    // Return asks; Tab goes from "取消" to the red action, and Return confirms.
    await page.keyboard.press('Enter');
    await page.locator('#sheet [data-action="confirm-yes"]').waitFor();
    await page.keyboard.press('Tab');
    assert.equal(await isFocused(page, '#sheet [data-action="confirm-yes"]'), true, `${name}: Tab to the action`);
    await page.keyboard.press('Enter');
    await until(page, () => page.calls.some((call) => Object.hasOwn(removing, call.name)), `${name}: removed`);
    await until(page, async () => (await page.locator(remove).count()) === 0, `${name}: its row goes`);
    await settle(page);
    assert.equal(await isFocused(page, block), true, `${name}: the focus on ${block}`);
    assert.match(await page.locator(block).textContent(), new RegExp(shows), `${name}: ${block} shows ${shows}`);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.matches('.danger, .danger-filled')), false, `${name}: Tab to no red button`);
    page.expectNoErrors();
    await page.close();
  }
});

test('a confirmation opens on "取消", so Return twice destroys nothing and the focus goes back to the button that asked', async () => {
  const spare = { id: 'abababab-0000-4000-8000-000000000000', name: 'Spare', region: 'us', kind: 'socks5', host: '127.0.0.9', port: 1080, usedBy: [] };
  const backups = [{ id: 'b1', createdAt: 1767225600, files: 2, bytes: 0, kind: 'backup' }];
  const state = () => {
    const base = clientState({ channels: [] });
    base.nodes.push(spare);
    base.environments[0].backups = backups;
    return base;
  };
  const cases = [
    // [name, address, steps before, the button that asks]
    ['an environment', ENVIRONMENTS, [], '.env-detail [data-action="env-remove"]'],
    ['a platform', ENVIRONMENTS, ['#tab-platforms'], '[data-action="platform-remove"]'],
    ['a node', 'index.html?section=nodes', [], `[data-action="node-remove"][data-id="${spare.id}"]`],
    ['restoring a backup', ENVIRONMENTS, ['.env-detail [data-action="env-backups"]'], '#sheet [data-backup="restore"]'],
    ['archiving the profile', ENVIRONMENTS, ['.env-detail [data-action="env-backups"]'], '#sheet [data-backup="archive"]'],
    ['deleting a backup', ENVIRONMENTS, ['.env-detail [data-action="env-backups"]'], '#sheet [data-backup="delete"]'],
  ];
  const destroying = ['env_remove', 'platform_remove', 'node_remove', 'backup'];
  for (const [name, address, steps, asks] of cases) {
    const page = await openWorkspace(pages, { address, commands: { state } });
    for (const step of steps) await page.locator(step).click();
    await page.locator(asks).focus();
    await page.keyboard.press('Enter');
    await page.locator('#sheet [data-action="confirm-yes"]').waitFor();
    assert.equal(await isFocused(page, '#sheet [data-action="confirm-no"]'), true, `${name}: opens on "取消"`);
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(await page.locator('#sheet[open] [data-action="confirm-yes"]').count(), 0, `${name}: Return answers "取消"`);
    assert.deepEqual(sentNothingOf(page, destroying), [], `${name}: nothing destroyed`);
    // The focus is back on the button that asked, in the backups form shown again too.
    assert.equal(await isFocused(page, asks), true, `${name}: the focus back on ${asks}`);
    page.expectNoErrors();
    await page.close();
  }
});

test('Tab goes round the controls of every dialog, with no stop outside them, and each shows its ring', async () => {
  const linkNode = { id: 'cdcdcdcd-0000-4000-8000-000000000000', name: 'JP link', region: 'jp', kind: 'shadowsocks', host: '127.0.0.3', port: 8388, usedBy: [] };
  const state = () => {
    const base = clientState();
    base.nodes.push(linkNode);
    return base;
  };
  const dialogs = [
    // [name, address, steps that open the dialog]
    ['quick', ENVIRONMENTS, ['#page [data-action="quick-new"]']],
    ['environment', ENVIRONMENTS, ['.env-detail [data-action="env-edit"]']],
    ['backups', ENVIRONMENTS, ['.env-detail [data-action="env-backups"]']],
    ['confirmation', ENVIRONMENTS, ['.env-detail [data-action="env-remove"]']],
    ['channel', 'index.html?section=channels', ['[data-action="channel-edit"]']],
    ['new platform', ENVIRONMENTS, ['#tab-platforms', '#page [data-action="platform-new"]']],
    ['platform', ENVIRONMENTS, ['#tab-platforms', '[data-action="platform-edit"]']],
    ['node import', 'index.html?section=nodes', ['#page [data-action="node-import"]']],
    ['manual node', 'index.html?section=nodes', ['#page [data-action="node-manual"]']],
    ['node edit', 'index.html?section=nodes', [`[data-action="node-edit"][data-id="${NODE_US}"]`]],
    ['SOCKS5 credentials', 'index.html?section=nodes', [`[data-action="node-auth"][data-id="${NODE_US}"]`]],
    ['link credentials', 'index.html?section=nodes', [`[data-action="node-auth"][data-id="${linkNode.id}"]`]],
    ['device binding', 'index.html?section=settings', ['#page [data-action="device-binding"]']],
  ];
  // The focused element: inside the open dialog (and not the dialog itself), and with a ring.
  const where = (page) => page.evaluate(() => {
    const active = document.activeElement;
    const sheet = document.getElementById('sheet');
    const style = getComputedStyle(active);
    const ring = (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0) || style.boxShadow !== 'none';
    return { inside: active !== sheet && sheet.contains(active), ring, what: active.outerHTML.slice(0, 80) };
  });
  for (const [name, address, steps] of dialogs) {
    const page = await openWorkspace(pages, { address, commands: { state } });
    for (const step of steps) await page.locator(step).click();
    await until(page, () => sheetOpen(page), `${name}: open`);
    const first = await page.evaluate(() => document.activeElement.outerHTML);
    const seen = [];
    for (let presses = 0; presses < 40; presses += 1) {
      await page.keyboard.press('Tab');
      const now = await where(page);
      assert.equal(now.inside, true, `${name}: Tab after ${seen.length} stops went to ${now.what}`);
      assert.equal(now.ring, true, `${name}: no ring on ${now.what}`);
      seen.push(now.what);
      if (await page.evaluate((html) => document.activeElement.outerHTML === html, first)) break;
    }
    assert.equal(await page.evaluate((html) => document.activeElement.outerHTML === html, first), true, `${name}: Tab comes round`);
    await page.keyboard.press('Shift+Tab');
    assert.equal((await where(page)).what, seen.at(-2) ?? seen.at(-1), `${name}: Shift+Tab goes back round`);
    // WebKitGTK names Shift+Tab's key "Unidentified" and keeps only its code: from the first
    // stop it goes round all the same.
    const stepped = await page.evaluate((stops) => {
      const sheet = document.getElementById('sheet');
      const first = [...sheet.querySelectorAll('*')].find((element) => stops.includes(element.outerHTML.slice(0, 80)));
      first.focus();
      const event = new KeyboardEvent('keydown', { key: 'Unidentified', code: 'Tab', shiftKey: true, bubbles: true, cancelable: true });
      first.dispatchEvent(event);
      return event.defaultPrevented;
    }, seen);
    assert.equal(stepped, true, `${name}: WebKitGTK's Shift+Tab is taken`);
    const last = await page.evaluate((stops) => {
      const sheet = document.getElementById('sheet');
      return [...sheet.querySelectorAll('*')].findLast((element) => stops.includes(element.outerHTML.slice(0, 80))).outerHTML.slice(0, 80);
    }, seen);
    assert.equal((await where(page)).what, last, `${name}: WebKitGTK's Shift+Tab goes back round`);
    page.expectNoErrors();
    await page.close();
  }
});
