// The workspace page by keyboard: the focus survives redraws, the page area scrolls from the
// keyboard, and the environment tabs follow the tabs pattern.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './harness.mjs';
import { ENV_US, clientState, openWorkspace, session, settle, until, usePages } from './workspace-core-state.mjs';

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
