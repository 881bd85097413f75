// The workspace page's frame and its sidebar: sections, collapse, language picker, version line,
// the first section from the address and the address of the project-memory pages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { usePages } from './harness.mjs';

const pages = usePages();

// index.html as served, without the workspace script, so the frame and the sidebar are alone.
function openFrame(language, extra = {}) {
  return pages.open('index.html', {
    withoutScripts: ['app.js'],
    storage: language ? { 'quorl.language': language } : undefined,
    commands: { account_status: () => null },
    ...extra,
  });
}

function sidebar(page) {
  return page.evaluate(() => ({
    collapsed: document.body.classList.contains('collapsed'),
    nav: [...document.querySelectorAll('#nav button')].map((button) => [
      button.dataset.section ?? `memory:${button.dataset.memoryPage}`,
      button.textContent, button.title, button.getAttribute('aria-current'),
    ]),
    collapse: [document.getElementById('collapse').textContent, document.getElementById('collapse').title],
    languages: [...document.querySelectorAll('#language button')].map((button) =>
      [button.dataset.lang, button.textContent, button.getAttribute('aria-pressed')]),
    version: document.getElementById('foot-version').innerText,
  }));
}

test('the frame holds the sidebar, the message bar, the page area, the dialog and six scripts', async () => {
  const page = await openFrame('zh');
  const frame = await page.evaluate(() => ({
    title: document.title,
    styles: [...document.querySelectorAll('link[rel=stylesheet]')].map((link) => link.getAttribute('href')),
    body: [...document.body.children].map((element) => element.id || element.tagName),
    brand: (() => {
      const image = document.querySelector('#sidebar .quorl-brand img');
      return [image.getAttribute('src'), image.width, image.height, image.alt, image.naturalWidth,
        document.querySelector('.quorl-brand').innerText.replace(/\s+/g, ' ').trim()];
    })(),
    sidebar: [...document.getElementById('sidebar').children].map((element) => element.id || element.className),
    foot: [...document.querySelector('.sidebar-foot').children].map((element) =>
      [element.id, element.getAttribute('aria-label')]),
    main: [...document.getElementById('main').children].map((element) => [element.id, element.hidden]),
    scripts: [...document.scripts].map((script) => script.getAttribute('src')),
    inline: [...document.scripts].filter((script) => !script.src).length,
  }));
  assert.deepEqual(frame, {
    title: 'Quorl',
    styles: ['app.css', 'navigation.css'],
    body: ['sidebar', 'main', 'sheet', 'SCRIPT', 'SCRIPT', 'SCRIPT', 'SCRIPT', 'SCRIPT', 'SCRIPT'],
    brand: ['icon.png', 32, 32, 'Quorl', 128, 'Quorl by VELUN'],
    sidebar: ['quorl-brand', 'nav', 'sidebar-foot'],
    foot: [['velun-account', 'VELUN'], ['language', 'Language / 语言'], ['collapse', null], ['foot-version', null]],
    main: [['banner', true], ['page', false]],
    scripts: ['language.js', 'i18n.js', 'navigation.js', 'account.js', 'device-binding.js', 'app.js'],
    inline: 0,
  });
  assert.equal(await page.evaluate(() => document.getElementById('sheet').tagName), 'DIALOG');
  page.expectNoErrors();
});

test('the sidebar shows the sections, the picker and the version in the interface language', async () => {
  const cases = [
    ['zh', { section: 'environments', version: '0.4.1（本机开发版）' }, {
      nav: [['home', '首页'], ['environments', '环境'], ['nodes', '节点'], ['applicationRoutes', '网络'],
        ['audit', '日志'], ['settings', '设置'], ['memory:projects', '记忆']],
      current: 'environments',
      collapse: ['‹ 收起侧栏›', '展开或收起侧栏'],
      languages: [['system', '跟随系统', 'false'], ['en', 'English', 'false'], ['zh', '中文', 'true']],
      version: '仅本机保存\n本机开发版 · 尚未验收\n客户端版本 0.4.1',
    }],
    ['en', { section: 'settings', version: '1.2.3' }, {
      nav: [['home', 'Home'], ['environments', 'Environments'], ['nodes', 'Network nodes'],
        ['applicationRoutes', 'App network'], ['audit', 'Activity log'], ['settings', 'Settings'],
        ['memory:projects', 'Project memory']],
      current: 'settings',
      collapse: ['‹ Collapse sidebar›', 'Expand or collapse the sidebar'],
      languages: [['system', 'Follow system', 'false'], ['en', 'English', 'true'], ['zh', '中文', 'false']],
      version: 'Stored on this device only\nLocal development build · Not yet accepted\nClient version 1.2.3',
    }],
    [undefined, { section: 'home', version: null }, {
      current: 'home',
      languages: [['system', 'Follow system', 'true'], ['en', 'English', 'false'], ['zh', '中文', 'false']],
      version: '',
    }],
  ];
  for (const [language, options, expected] of cases) {
    const page = await openFrame(language, { languages: ['en-US'] });
    await page.evaluate((o) => quorlSidebar.render(o), options);
    const seen = await sidebar(page);
    if (expected.nav) {
      assert.deepEqual(seen.nav.map(([id, label, title]) => [id, label]), expected.nav);
      assert.ok(seen.nav.every(([, label, title]) => label === title), 'each button has its label as title');
    }
    assert.deepEqual(seen.nav.filter(([, , , current]) => current === 'page').map(([id]) => id), [expected.current]);
    if (expected.collapse) assert.deepEqual(seen.collapse, expected.collapse);
    assert.deepEqual(seen.languages, expected.languages);
    assert.equal(seen.version, expected.version);
  }
});

test('each section button carries its icon as an 18 × 18 line drawing', async () => {
  const page = await openFrame('zh');
  await page.evaluate(() => quorlSidebar.render({ section: 'home', version: null }));
  const icons = await page.evaluate(() => [...document.querySelectorAll('#nav button svg')].map((svg) => [
    svg.getAttribute('viewBox'), svg.getAttribute('width'), svg.getAttribute('fill'),
    svg.getAttribute('stroke'), svg.getAttribute('stroke-width'), svg.getAttribute('stroke-linecap'),
    svg.getAttribute('stroke-linejoin'), svg.querySelector('path').getAttribute('d')]));
  const paths = await page.evaluate(() => quorlNavigation.map((section) => section.icon));
  assert.equal(icons.length, 7);
  icons.forEach((icon, at) => assert.deepEqual(icon,
    ['0 0 24 24', '18', 'none', 'currentColor', '1.6', 'round', 'round', paths[at]]));
  assert.equal(paths[0], 'M3 11l9-7 9 7M5 9.5V20h5v-6h4v6h5V9.5');
});

test('a version from outside shows as text', async () => {
  const page = await openFrame('en');
  await page.evaluate(() => quorlSidebar.render({ section: 'home', version: '<img src=x onerror="window.ran=1">2.0（x）' }));
  assert.match((await sidebar(page)).version, /Client version <img src=x onerror="window\.ran=1">2\.0$/);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#foot-version img').length), 0);
});

test('the collapse button stores its state, and the sidebar narrows to its icons', async () => {
  const page = await openFrame('zh');
  await page.evaluate(() => quorlSidebar.render({ section: 'home', version: '1.0' }));
  assert.equal((await sidebar(page)).collapsed, false, 'expanded without a stored value');
  const width = () => page.evaluate(() => document.getElementById('sidebar').getBoundingClientRect().width);
  assert.equal(await width(), 188);

  await page.evaluate(() => quorlSidebar.toggleCollapse());
  assert.equal(await page.evaluate(() => localStorage.getItem('workspace.sidebarCollapsed')), '1');
  assert.equal((await sidebar(page)).collapsed, true);
  assert.equal(await width(), 64);
  const shown = await page.evaluate(() => Object.fromEntries(['.quorl-brand img', '.quorl-brand-text',
    '#nav svg', '.nav-label', '#language', '#velun-account', '#foot-version', '.collapse-label',
    '.collapse-mark'].map((selector) => [selector, document.querySelector(selector).checkVisibility()])));
  assert.deepEqual(shown, { '.quorl-brand img': true, '.quorl-brand-text': false, '#nav svg': true,
    '.nav-label': false, '#language': false, '#velun-account': false, '#foot-version': false,
    '.collapse-label': false, '.collapse-mark': true });

  // The stored value wins at the next render; a second click expands again.
  await page.evaluate(() => quorlSidebar.render({ section: 'nodes', version: '1.0' }));
  assert.equal((await sidebar(page)).collapsed, true);
  await page.evaluate(() => quorlSidebar.toggleCollapse());
  assert.equal(await page.evaluate(() => localStorage.getItem('workspace.sidebarCollapsed')), '0');
  assert.equal(await width(), 188);
});

test('the address picks the first section, tab and environment', async () => {
  const page = await openFrame('zh');
  const cases = [
    ['index.html', { section: 'home', tab: 'profiles', environment: null }],
    ['index.html?section=channels', { section: 'environments', tab: 'channels', environment: null }],
    ['index.html?section=environments&environment=e%201', { section: 'environments', tab: 'profiles', environment: 'e 1' }],
    ['index.html?section=projects', { section: 'home', tab: 'profiles', environment: null }],
    ['index.html?section=applicationRoutes', { section: 'applicationRoutes', tab: 'profiles', environment: null }],
    ['index.html?section=settings&environment=', { section: 'settings', tab: 'profiles', environment: '' }],
    ['index.html?section=Settings', { section: 'home', tab: 'profiles', environment: null }],
    ['index.html?section=platforms', { section: 'home', tab: 'profiles', environment: null }],
  ];
  for (const [address, expected] of cases) {
    assert.deepEqual(await page.evaluate((a) => quorlSidebar.firstSection(new URL(a, location.href)), address),
      expected, address);
    assert.deepEqual(await page.evaluate((a) => quorlSidebar.firstSection(a), address), expected, address);
  }
});

test('the project-memory address carries the environment only when given', async () => {
  const page = await openFrame('zh');
  const cases = [
    [null, 'memory/index.html#projects'],
    [undefined, 'memory/index.html#projects'],
    ['3f2a-11', 'memory/index.html?environment=3f2a-11#projects'],
    ['a b&c#d/é', 'memory/index.html?environment=a%20b%26c%23d%2F%C3%A9#projects'],
  ];
  for (const [environment, address] of cases) {
    assert.equal(await page.evaluate((e) => quorlSidebar.memoryAddress(e ?? undefined), environment), address);
  }
});
