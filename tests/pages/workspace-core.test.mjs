// The workspace page's core: reading and keeping the client state, the heartbeat, changing
// commands, runs followed through their "session" events, and the redraw rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './harness.mjs';
import {
  CHANNEL, ENV_JP, ENV_NO_NODE, ENV_US, NODE_US, clientState, openWorkspace, session, settle, until, usePages,
} from './workspace-core-state.mjs';

const pages = usePages();
const ENVIRONMENTS = `index.html?section=environments&environment=${ENV_US}`;

const detail = (page) => page.locator('.env-detail');
const bar = (page) => page.locator('#banner');
const rowNames = (page) => page.locator('.env-table tbody .env-name').allTextContents();

async function barText(page) {
  return (await bar(page).isVisible()) ? (await bar(page).textContent()).trim() : null;
}

test('the heartbeat goes once a second, never while one is pending, and not on another system', async () => {
  let answer = deferred();
  const page = await openWorkspace(pages, {
    commands: { state: () => clientState(), native_heartbeat: () => answer.promise },
  });
  const beats = () => page.callsOf('native_heartbeat').length;
  const first = beats();
  assert.ok(first >= 1, 'a heartbeat went out once the page ran a second');

  await page.clock.runFor(5000);
  await settle(page);
  assert.equal(beats(), first, 'no second heartbeat while the first is pending');

  answer.resolve(null);
  await settle(page);
  await page.clock.runFor(1000);
  await settle(page);
  assert.equal(beats(), first + 1);
  for (let second = 0; second < 3; second += 1) {
    await page.clock.runFor(1000);
    await settle(page);
  }
  assert.equal(beats(), first + 4, 'one a second once each is answered');

  const windows = await openWorkspace(pages, {
    commands: { state: () => clientState({ runtime: { platform: 'windows' } }) },
  });
  const before = windows.callsOf('native_heartbeat').length;
  await windows.clock.runFor(5000);
  await settle(windows);
  assert.equal(windows.callsOf('native_heartbeat').length, before, 'no heartbeat on another system');
  page.expectNoErrors();
});

test('the periodic read waits while a command runs or the dialog is open', async () => {
  const copy = deferred();
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    commands: { state: () => clientState(), env_copy: () => copy.promise },
  });
  const reads = () => page.callsOf('state').length;
  let mark = reads();
  await page.clock.runFor(15000);
  await settle(page);
  assert.equal(reads(), mark + 1, 'a read every 15 s');

  await detail(page).getByRole('button', { name: '复制配置' }).click();
  await until(page, () => page.callsOf('env_copy').length === 1, 'env_copy sent');
  assert.ok(await detail(page).getByRole('button', { name: '复制配置' }).isDisabled(), 'busy disables the actions');
  mark = reads();
  await page.clock.runFor(45000);
  await settle(page);
  assert.equal(reads(), mark, 'no periodic read while busy');
  copy.resolve('环境编号 1234\n已复制环境“Shop US”。\n');
  await until(page, () => reads() === mark + 1, 'the command refreshes when it ends');
  await until(page, async () => (await barText(page)) === '已复制环境“Shop US”。', 'the last line as the notice');

  await detail(page).getByRole('button', { name: '删除', exact: true }).click();
  await until(page, () => page.locator('#sheet[open]').isVisible(), 'the confirmation opens');
  mark = reads();
  await page.clock.runFor(45000);
  await settle(page);
  assert.equal(reads(), mark, 'no periodic read while the dialog is open');
  await page.keyboard.press('Escape');
  await until(page, async () => !(await page.locator('#sheet[open]').count()), 'Escape closes it');
  await page.clock.runFor(15000);
  await settle(page);
  assert.equal(reads(), mark + 1);
  assert.deepEqual(page.callsOf('env_remove'), [], 'closing without an answer removes nothing');
  page.expectNoErrors();
});

test('a changing command shows the last line of its answer in Chinese and "Done." in English', async () => {
  const cases = [
    // [language, answer, notice]
    ['zh', '环境编号 1\n\n已复制环境。\n  ', '已复制环境。'],
    ['zh', null, '已完成。'],
    ['en', '环境编号 1\n已复制环境。', 'Done.'],
  ];
  for (const [language, answer, notice] of cases) {
    const page = await openWorkspace(pages, {
      address: ENVIRONMENTS, language, commands: { state: () => clientState(), env_copy: () => answer },
    });
    await detail(page).locator('[data-action="env-copy"]').click();
    await until(page, async () => (await barText(page)) === notice, `${language} ${answer}: ${notice}`);
  }
});

test('a failed read shows why, and the next good read restores the page', async () => {
  let failing = true;
  const page = await openWorkspace(pages, {
    commands: {
      state: () => {
        if (failing) throw '请先登录并解锁账号工作区';
        return clientState();
      },
    },
  });
  assert.equal(await barText(page), '无法读取状态：请先登录并解锁账号工作区');
  assert.match(await page.locator('#page .empty').textContent(), /无法读取状态/);
  failing = false;
  await page.clock.runFor(15000);
  await until(page, () => page.locator('.home-intro').isVisible(), 'the home section after a good read');
});

test('a run is followed through its events, cancelled, shown, stopped, and retried once after preparing', async () => {
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    storage: { [`env.app.${ENV_US}`]: 'no-longer-offered' },
    commands: {
      state: () => clientState(),
      start_environment: () => null,
      stop_environment: () => null,
      show_environment: () => { throw '当前系统还不支持'; },
      setup: () => '系统准备步骤已完成，仍需实际保护验收。\n系统级网络保护尚未就绪。',
    },
  });
  const launch = detail(page).locator('[data-action="env-launch"]');
  await launch.click();
  await until(page, () => page.callsOf('start_environment').length === 1, 'start_environment sent');
  assert.deepEqual(page.callsOf('start_environment')[0],
    { id: ENV_US, client: '', lang: 'zh', open: null }, 'an application no longer offered is sent as none');

  await page.fire('session', { id: ENV_US, session: session() });
  await until(page, async () => (await launch.textContent()) === '取消', 'the action cancels while starting');
  assert.equal(await detail(page).locator('.checks-count').textContent(), '0/5');
  await launch.click();
  await until(page, () => page.callsOf('stop_environment').length === 1, 'cancelling stops');
  assert.equal(page.callsOf('start_environment').length, 1, 'cancelling starts nothing');

  const admitted = session({
    stage: 5, admitted: true,
    lines: ['正在由 Mac 系统控制宿主核验并启动……', '浏览器时区 America/New_York', '系统控制宿主已确认此运行代次启动。'],
  });
  await page.fire('session', { id: ENV_US, session: admitted });
  await until(page, async () => (await launch.textContent()) === '显示', 'admitted: the action shows');
  assert.equal(await detail(page).locator('.checks-count').textContent(), '5/5');
  assert.match(await detail(page).textContent(), /自动 · America\/New_York/);
  assert.equal(await page.locator(`tr[data-env-row="${ENV_US}"] .badge`).textContent(), '运行中');

  await launch.click();
  await until(page, async () => (await barText(page)) === '窗口未能重新打开，请先点击“停止”，再启动此环境。',
    'a failed show gives the fixed text');
  const stops = page.callsOf('stop_environment').length;
  const reads = page.callsOf('state').length;
  await detail(page).getByRole('button', { name: '停止', exact: true }).click();
  await until(page, () => page.callsOf('stop_environment').length === stops + 1, 'stop sent');
  await until(page, () => page.callsOf('state').length > reads, 'a stop is learnt from the next read');

  // The host's enforcement was not ready: protection is prepared once and the start tried again.
  const notReady = (changes) => session({ running: false, failed: true, ended: '系统级强制没有就绪：网络扩展待批准', ...changes });
  await page.fire('session', { id: ENV_US, session: session() });
  await page.fire('session', { id: ENV_US, session: notReady() });
  await until(page, () => page.callsOf('start_environment').length === 2, 'started again after preparing');
  assert.equal(page.callsOf('setup').length, 1);

  await page.fire('session', { id: ENV_US, session: session() });
  await page.fire('session', { id: ENV_US, session: notReady({ stage: 3 }) });
  await until(page, async () => (await barText(page)) === '系统级强制没有就绪：网络扩展待批准', 'the second failure is only shown');
  await settle(page);
  assert.equal(page.callsOf('setup').length, 1, 'prepared once for the life of the page');
  assert.equal(page.callsOf('start_environment').length, 2);
  page.expectNoErrors();
});

test('the launch-check panel shows how far a run got', async () => {
  const row = ['✓ OK', '✓ OK', '检查中', '待检查', '待检查'];
  const cases = [
    // [run status, head, count, row badges, bars, action, badge]
    [session({ stage: 3 }), '启动检查', '2/5', row, 'done done pending pending pending', '取消', '启动中'],
    [session({ stage: 3, running: false, failed: true, ended: '出口 IP 不符' }), '启动检查', '2/5',
      ['✓ OK', '✓ OK', '未通过', '待检查', '待检查'], 'done done failed pending pending', '启动', '发生错误'],
    [session({ stage: 3, running: false }), '启动检查', '2/5',
      ['✓ OK', '✓ OK', '已取消', '待检查', '待检查'], 'done done pending pending pending', '启动', '已停止'],
    [session({ stage: 5, admitted: true }), '启动检查', '5/5', Array(5).fill('✓ OK'),
      'done done done done done', '显示', '运行中'],
    [session({ stage: 5, admitted: true, running: false }), '上次启动检查', '5/5', Array(5).fill('✓ OK'),
      'done done done done done', '启动', '已停止'],
    [session({ stage: 0 }), '启动检查', '0/5', ['检查中', '待检查', '待检查', '待检查', '待检查'],
      'pending pending pending pending pending', '取消', '启动中'],
    [session({ stage: 5, admitted: true, stopping: true }), '启动检查', '5/5', Array(5).fill('✓ OK'),
      'done done done done done', '停止中', '停止中'],
  ];
  for (const [status, head, count, badges, bars, action, badge] of cases) {
    const what = JSON.stringify(status);
    const page = await openWorkspace(pages, {
      address: ENVIRONMENTS, commands: { state: () => clientState({ sessions: { [ENV_US]: status } }) },
    });
    const panel = detail(page).locator('.checks');
    assert.equal(await panel.locator('.checks-head strong').textContent(), head, what);
    assert.equal(await panel.locator('.checks-count').textContent(), count, what);
    assert.deepEqual(await panel.locator('.checks-rows .badge').allTextContents(), badges, what);
    const barClasses = await panel.locator('.checks-bars .bar').evaluateAll((all) =>
      all.map((bar) => bar.className.replace('bar ', '')).join(' '));
    assert.equal(barClasses, bars, what);
    assert.equal(await detail(page).locator('[data-action="env-launch"]').textContent(), action, what);
    assert.equal(await page.locator(`tr[data-env-row="${ENV_US}"] .badge`).textContent(), badge, what);
    if (status.stopping) {
      assert.ok(await detail(page).locator('[data-action="env-launch"]').isDisabled(), 'stopping: no action');
      assert.equal(await detail(page).locator('[data-action="env-stop"]').textContent(), '重试停止');
    }
    if (status.ended) {
      assert.equal(await panel.locator('.checks-ended.failed').textContent(), status.ended, what);
    }
  }
});

test('an environment started outside this client shows as running from the command line', async () => {
  const state = clientState();
  state.environments[0].running = true;
  const page = await openWorkspace(pages, { address: ENVIRONMENTS, commands: { state: () => state } });
  assert.equal(await page.locator(`tr[data-env-row="${ENV_US}"] .badge`).textContent(), '运行中（命令行启动）');
  assert.equal(await detail(page).locator('[data-action="env-launch"]').textContent(), '显示');
  assert.equal(await detail(page).locator('[data-action="env-stop"]').count(), 0, 'no stop button');
  assert.equal(await detail(page).locator('.chip').count(), 0, 'no web chips');
});

test('answers of overlapping reads apply only when newer, and never undo a later session event', async () => {
  const held = [];
  let answerNow = true;
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    commands: {
      state: () => {
        if (answerNow) return clientState();
        const read = deferred();
        held.push(read);
        return read.promise;
      },
    },
  });
  const withoutJp = clientState();
  withoutJp.environments = withoutJp.environments.filter((env) => env.id !== ENV_JP);

  // An older read answers last, with an environment that the newer read no longer has.
  answerNow = false;
  await page.clock.runFor(15000);
  await page.locator('[data-tab="channels"]').click();
  await page.locator('[data-action="refresh"]').click();
  await until(page, () => held.length === 2, 'two reads on their way');
  held[1].resolve(withoutJp);
  await until(page, async () => (await page.locator('.channel').count()) === 1, 'the newer answer drawn');
  held[0].resolve(clientState());
  await settle(page);
  await page.locator('[data-tab="profiles"]').click();
  assert.deepEqual(await rowNames(page), ['Shop US', 'Draft'], 'the older answer was dropped');

  // A read sent before a "session" event answers after it, without the run.
  await page.clock.runFor(15000);
  await until(page, () => held.length === 3, 'a third read on its way');
  await page.fire('session', { id: ENV_US, session: session() });
  await until(page, async () => (await detail(page).locator('[data-action="env-launch"]').textContent()) === '取消', 'starting');
  held[2].resolve(withoutJp);
  await settle(page);
  assert.equal(await page.locator(`tr[data-env-row="${ENV_US}"] .badge`).textContent(), '启动中', 'the event stands');
  // A read sent after the event tells the outcome.
  answerNow = true;
  await page.clock.runFor(15000);
  await until(page, async () => (await page.locator(`tr[data-env-row="${ENV_US}"] .badge`).textContent()) === '未启动',
    'a later read replaces the event');
  page.expectNoErrors();
});

test('a failing heartbeat turns launching off and says so once', async () => {
  let heartbeatFails = false;
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    commands: {
      state: () => clientState(),
      native_heartbeat: () => { if (heartbeatFails) throw '系统控制保活已失效'; return null; },
    },
  });
  const launches = page.locator('.env-table [data-action="env-launch"]');
  assert.deepEqual(await launches.evaluateAll((all) => all.map((b) => b.disabled)), [false, false, false]);
  heartbeatFails = true;
  await page.clock.runFor(1000);
  await until(page, async () => (await barText(page)) === '系统控制保活已失效', 'the failure shown');
  assert.deepEqual(await launches.evaluateAll((all) => all.map((b) => b.disabled)), [true, true, true]);
  assert.match(await page.locator('.safety').textContent(), /系统控制保活已失效/);

  await page.locator('[data-tab="channels"]').click();
  await page.locator('#nav [data-section="environments"]').click();
  assert.equal(await barText(page), null, 'choosing a section clears the bar');
  await page.clock.runFor(5000);
  await settle(page);
  assert.equal(await barText(page), null, 'later failures do not repeat it every second');
});

test('a failing heartbeat with launching already off shows each new failure until one succeeds', async () => {
  let failure = null;
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    commands: {
      state: () => clientState({ runtime: { protectedLaunch: false, unavailableReason: '系统级网络保护尚未就绪。' } }),
      native_heartbeat: () => { if (failure) throw failure; return null; },
    },
  });
  const beat = async (text) => {
    failure = text;
    await page.clock.runFor(1000);
    await settle(page);
  };
  await beat('系统控制保活已失效');
  await until(page, async () => (await barText(page)) === '系统控制保活已失效', 'the failure shown');
  assert.match(await page.locator('.safety').textContent(), /系统控制保活已失效/, 'the reason became the failure');

  await page.locator('#nav [data-section="environments"]').click();
  await beat('系统控制保活已失效');
  assert.equal(await barText(page), null, 'the same failure again is not shown again');
  await beat('系统控制宿主没有响应');
  await until(page, async () => (await barText(page)) === '系统控制宿主没有响应', 'a different failure shown');
  await beat(null);
  await until(page, async () => (await barText(page)) === null, 'a heartbeat that succeeds clears its error');
  await beat('系统控制宿主没有响应');
  await until(page, async () => (await barText(page)) === '系统控制宿主没有响应', 'after a success it shows again');
  page.expectNoErrors();
});

test('a run\'s heartbeat failing every second leaves the alert as it is', async () => {
  const running = session({ stage: 5, admitted: true });
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    commands: {
      state: () => clientState({ sessions: { [ENV_US]: running } }),
      native_heartbeat: () => { throw '系统控制保活已失效'; },
    },
  });
  await until(page, async () => (await barText(page)) === '系统控制保活已失效', 'the failure shown');
  await page.evaluate(() => {
    window.barChanges = 0;
    new MutationObserver((records) => { window.barChanges += records.length; })
      .observe(document.getElementById('banner'), { subtree: true, childList: true, attributes: true, characterData: true });
  });
  // Each failure marks the run lost again and sends its "session" event, which redraws the page.
  const lost = session({ stage: 5, stopping: true, failed: true, ended: '系统控制保活已失效' });
  for (let second = 0; second < 6; second += 1) {
    await page.fire('session', { id: ENV_US, session: lost });
    await page.clock.runFor(1000);
    await settle(page);
  }
  assert.equal(await detail(page).locator('[data-action="env-stop"]').textContent(), '重试停止', 'the page was redrawn');
  assert.equal(await page.evaluate(() => window.barChanges), 0, 'the bar was not rewritten');
  assert.equal(await barText(page), '系统控制保活已失效');
  page.expectNoErrors();
});

test('typing redraws only under the filters, which keep the focus and caret', async () => {
  const page = await openWorkspace(pages, { address: ENVIRONMENTS, commands: { state: () => clientState() } });
  const search = page.locator('#env-search');
  await search.click();
  await search.pressSequentially('shop');
  assert.deepEqual(await rowNames(page), ['Shop US', 'Shop JP']);
  await search.pressSequentially(' j');
  assert.deepEqual(await rowNames(page), ['Shop JP']);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart]),
    ['env-search', 6]);
  await search.fill('');

  // A choice in the list keeps its focus: the filter applies all the same.
  await page.locator('#region-filter').focus();
  await page.locator('#region-filter').selectOption('hk');
  assert.deepEqual(await rowNames(page), ['Draft']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'region-filter');
  assert.equal(await detail(page).locator('h2').textContent(), 'Draft', 'the first listed becomes selected');

  // Any other field of the page area holds the redraw until it loses the focus.
  await page.evaluate(() => {
    const field = document.createElement('input');
    field.id = 'typing-here';
    document.querySelector('.env-detail').append(field);
    field.focus();
  });
  await page.fire('session', { id: ENV_NO_NODE, session: session() });
  assert.equal(await page.locator('#typing-here').count(), 1, 'no redraw while typing');
  await page.locator('#typing-here').blur();
  await page.fire('session', { id: ENV_NO_NODE, session: session({ stage: 2 }) });
  assert.equal(await page.locator('#typing-here').count(), 0, 'redrawn once the field lost the focus');
});

test('names from the core program stay text, in the list, the channels and the confirmation', async () => {
  const name = '<img src=x onerror="window.pwned=1">&amp; "Q"';
  const state = clientState();
  state.environments[0].name = name;
  state.channels[0].note = '<b>note</b>\nsecond line';
  const page = await openWorkspace(pages, { address: ENVIRONMENTS, commands: { state: () => state } });
  assert.equal(await page.locator(`tr[data-env-row="${ENV_US}"] .env-name`).textContent(), name);
  await detail(page).getByRole('button', { name: '删除', exact: true }).click();
  assert.equal(await page.locator('#sheet .confirm-body').textContent(),
    `将删除“${name}”的本地环境配置。已创建的资料目录和备份保留在本机，不会随配置删除。`);
  await page.locator('#sheet [data-action="confirm-no"]').click();
  await page.locator('[data-tab="channels"]').click();
  assert.equal(await page.locator('.channel-note').textContent(), '<b>note</b>\nsecond line');
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.equal(await page.locator('#page img').count(), 0);
  page.expectNoErrors();
});

test('deletions go through the confirmation: its action removes, "取消" does not', async () => {
  const page = await openWorkspace(pages, {
    address: `index.html?section=channels`,
    commands: { state: () => clientState(), channel_remove: () => '已删除渠道。' },
  });
  const remove = page.locator(`.channel [data-action="channel-remove"]`);
  await remove.click();
  await page.locator('#sheet [data-action="confirm-no"]').click();
  await remove.click();
  assert.equal(await page.locator('#sheet h2').textContent(), '删除渠道“North America”？');
  await page.locator('#sheet [data-action="confirm-yes"]').click();
  await until(page, () => page.callsOf('channel_remove').length === 1, 'channel_remove sent');
  assert.deepEqual(page.callsOf('channel_remove'), [{ id: CHANNEL }]);
});

test('home shows whether launching is available, in either language', async () => {
  const reason = '无法确认当前核心支持系统级网络保护，请更新完整客户端后重试。';
  const cases = [
    // [language, state, banner title or null, banner text]
    ['zh', clientState(), null, null],
    ['zh', clientState({ runtime: { protectedLaunch: false, unavailableReason: '主机尚未批准网络扩展' } }),
      '此版本暂不能启动环境', '主机尚未批准网络扩展'],
    ['en', clientState({ runtime: { protectedLaunch: false, unavailableReason: reason } }),
      'This version cannot launch environments', 'Update the complete client'],
    ['en', clientState({ runtime: { protectedLaunch: false, unavailableReason: null } }),
      'This version cannot launch environments', 'Update the complete client'],
  ];
  for (const [language, state, title, text] of cases) {
    const page = await openWorkspace(pages, { language, commands: { state: () => state } });
    const what = `${language} ${JSON.stringify(state.runtime)}`;
    assert.equal(await page.locator('.home-intro h1').count(), 1, what);
    if (title === null) {
      assert.equal(await page.locator('.safety').count(), 0, what);
      assert.equal(await page.locator('#page > .footnote').textContent(), '系统级保护 · 启动前核验', what);
      continue;
    }
    assert.equal(await page.locator('.safety strong').textContent(), title, what);
    assert.ok((await page.locator('.safety').textContent()).includes(text), what);
    await page.locator('.safety .link').click();
    assert.equal(await page.locator('#nav [aria-current="page"]').getAttribute('data-section'), 'settings', what);
  }
});

test('the project-memory link names the selected environment only from home and environments', async () => {
  const cases = [
    // [address, expected address of the memory pages]
    [`index.html?environment=${ENV_JP}`, `/memory/index.html?environment=${ENV_JP}#projects`],
    [`index.html?section=environments&environment=${ENV_JP}`, `/memory/index.html?environment=${ENV_JP}#projects`],
    ['index.html?environment=not-listed', '/memory/index.html#projects'],
    [`index.html?section=nodes&environment=${ENV_JP}`, '/memory/index.html#projects'],
  ];
  for (const [address, expected] of cases) {
    const page = await openWorkspace(pages, { address, commands: { state: () => clientState() } });
    await page.locator('#nav [data-memory-page="projects"]').click();
    await page.waitForURL((url) => url.pathname.startsWith('/memory/'));
    const url = new URL(page.url());
    assert.equal(url.pathname + url.search + url.hash, expected, address);
  }
});

test('every section draws only elements into the page area, with data and without', async () => {
  const sections = ['home', 'environments', 'channels', 'nodes', 'applicationRoutes', 'audit', 'settings'];
  const empty = clientState({ environments: [], nodes: [], platforms: [], channels: [] });
  for (const [name, state] of [['filled', clientState()], ['empty', empty]]) {
    for (const section of sections) {
      const page = await openWorkspace(pages, { address: `index.html?section=${section}`, commands: { state: () => state } });
      const stray = await page.locator('#page').evaluate((area) =>
        [...area.childNodes].filter((node) => node.nodeType !== Node.ELEMENT_NODE).map((node) => node.textContent));
      assert.deepEqual(stray, [], `${section} (${name})`);
      assert.ok(await page.locator('#page > *').count() > 0, `${section} (${name}) draws something`);
    }
  }
});

test('a section starts at the top of the main area', async () => {
  const many = Array.from({ length: 30 }, (_, index) => ({
    ...clientState().environments[0], id: `aaaaaaaa-1111-4111-8111-${String(index).padStart(12, '0')}`, name: `Shop ${index}`,
  }));
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS, viewport: { width: 1080, height: 680 },
    commands: { state: () => clientState({ environments: many }) },
  });
  const top = () => page.locator('#main').evaluate((main) => main.scrollTop);
  await page.locator('#main').evaluate((main) => { main.scrollTop = main.scrollHeight; });
  assert.ok(await top() > 0, 'the environments section scrolled down');
  await page.locator('#nav [data-section="settings"]').click();
  assert.equal(await top(), 0);
});

test('scrolled down to a run\'s buttons, the environment list stays in view beside the detail card', async () => {
  const lines = Array.from({ length: 40 }, (_, index) => `第 ${index + 1} 行`);
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS, viewport: { width: 1280, height: 820 },
    commands: { state: () => clientState({ sessions: { [ENV_US]: session({ stage: 5, admitted: true, lines }) } }) },
  });
  await detail(page).locator('details').evaluate((block) => { block.open = true; });
  await page.locator('#main').evaluate((main) => { main.scrollTop = main.scrollHeight; });
  const seen = await page.evaluate(() => {
    const inView = (element) => {
      const box = element.getBoundingClientRect();
      return box.top >= 0 && box.bottom <= window.innerHeight;
    };
    return { list: inView(document.querySelector('.env-table')), stop: inView(document.querySelector('.env-detail [data-action="env-stop"]')) };
  });
  assert.deepEqual(seen, { list: true, stop: true });
});

test('the second click of a double-click never acts on a run control', async () => {
  const page = await openWorkspace(pages, {
    address: ENVIRONMENTS,
    commands: { state: () => clientState(), start_environment: () => null, stop_environment: () => null },
  });
  const launch = detail(page).locator('[data-action="env-launch"]');
  await launch.dblclick();
  await until(page, () => page.callsOf('start_environment').length === 1, 'start_environment sent');
  await settle(page);
  assert.equal(page.callsOf('start_environment').length, 1, 'a double-click starts once');

  // The start put "取消" in the place of "启动": a click counted as the second of a
  // double-click there cancels nothing, a single one does.
  await page.fire('session', { id: ENV_US, session: session() });
  await until(page, async () => (await launch.textContent()) === '取消', 'the action cancels while starting');
  const box = await launch.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.up({ clickCount: 2 });
  await settle(page);
  assert.deepEqual(page.callsOf('stop_environment'), [], 'the second click of a double-click');
  await launch.click();
  await until(page, () => page.callsOf('stop_environment').length === 1, 'a later click cancels');
  page.expectNoErrors();
});

test('a channel names its node or none, while the environment list says the node is gone', async () => {
  const state = clientState({ nodes: clientState().nodes.filter((node) => node.id !== NODE_US) });
  const page = await openWorkspace(pages, { address: 'index.html?section=channels', commands: { state: () => state } });
  assert.equal(await page.locator('.channel .item-foot .muted').textContent(), '指定节点：未选择节点');
  await page.locator('#tab-profiles').click();
  assert.equal(await page.locator(`tr[data-env-row="${ENV_US}"] small.muted`).textContent(), '节点不可用');
});

test('the tabs are tabs, drawn chosen from their selection, and every side landmark is named', async () => {
  for (const [language, names] of [['zh', ['Quorl', '环境详情']], ['en', ['Quorl', 'Environment details']]]) {
    const page = await openWorkspace(pages, { address: ENVIRONMENTS, language, commands: { state: () => clientState() } });
    const tabs = await page.locator('[role="tab"]').evaluateAll((all) => all.map((tab) => ({
      selected: tab.getAttribute('aria-selected'), pressed: tab.getAttribute('aria-pressed'),
      background: getComputedStyle(tab).backgroundColor,
    })));
    const teal = 'rgb(4, 112, 107)';
    assert.deepEqual(tabs.map((tab) => [tab.selected, tab.pressed, tab.background === teal]),
      [['true', null, true], ['false', null, false], ['false', null, false]], language);
    const landmarks = page.getByRole('complementary');
    assert.equal(await landmarks.count(), names.length, language);
    for (const name of names) {
      assert.equal(await page.getByRole('complementary', { name, exact: true }).count(), 1, `${language}: ${name}`);
    }
  }
});
