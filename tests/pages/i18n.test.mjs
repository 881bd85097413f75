// The language rule, the translation object and the helpers that put texts into the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { usePages } from './harness.mjs';
import { clientState, PLATFORM } from './workspace-core-state.mjs';

const pages = usePages();
const SCRIPTS = ['language.js', 'i18n.js'];

test('the language follows the preference, else the first zh or en of the preferred languages', async () => {
  const page = await pages.open(null, { scripts: ['language.js'] });
  const cases = [
    // [preference, navigator, answer]
    ['en', { languages: ['zh-CN'], language: 'zh-CN' }, 'en'],
    ['zh', { languages: ['en-US'], language: 'en-US' }, 'zh'],
    ['system', { languages: ['fr-FR', 'zh_TW', 'en'], language: 'fr-FR' }, 'zh'],
    ['system', { languages: ['fr', 'de'], language: 'fr' }, 'en'],
    ['system', { languages: [], language: 'en-GB' }, 'en'],
    ['system', { languages: [], language: 'ZH-hk' }, 'zh'],
    ['system', {}, 'en'],
    ['system', { languages: [null, 'zh'] }, 'zh'],
    ['de', { languages: ['zh-Hans-CN'] }, 'zh'],
    ['system', { languages: ['zhx', 'english', 'en'] }, 'en'],
    ['system', { languages: ['zhx', 'cmn'] }, 'en'],
  ];
  for (const [preference, browser, answer] of cases) {
    const got = await page.evaluate(([p, b]) => quorlResolveLanguage(p, b), [preference, browser]);
    assert.equal(got, answer, `${preference} ${JSON.stringify(browser)}`);
  }
});

test('the stored preference is read at load; other values read as system', async () => {
  const cases = [
    // [stored, navigator languages, preference, language, document language]
    [undefined, ['fr-FR', 'zh_TW'], 'system', 'zh', 'zh-CN'],
    ['en', ['zh-CN'], 'en', 'en', 'en'],
    ['zh', ['en-US'], 'zh', 'zh', 'zh-CN'],
    ['de', ['zh-CN'], 'system', 'zh', 'zh-CN'],
    ['system', ['de'], 'system', 'en', 'en'],
  ];
  for (const [stored, languages, preference, language, documentLanguage] of cases) {
    const storage = stored === undefined ? undefined : { 'quorl.language': stored };
    const page = await pages.open(null, { storage, languages, scripts: SCRIPTS });
    const seen = await page.evaluate(() => [QuorlI18n.preference(), QuorlI18n.lang(),
      document.documentElement.lang, QuorlI18n.locale()]);
    assert.deepEqual(seen, [preference, language, documentLanguage,
      language === 'zh' ? 'zh-CN' : 'en-US'], `stored ${stored}`);
    page.expectNoErrors();
  }
});

test('t translates keys of the table and fills placeholders in both languages', async () => {
  const page = await pages.open(null, { storage: { 'quorl.language': 'en' }, scripts: SCRIPTS });
  const inEnglish = await page.evaluate(() => [
    QuorlI18n.t('客户端版本 {version}', { version: '0.4.1' }),
    QuorlI18n.t('{count} 个文件', {}),
    QuorlI18n.t('{count} 个文件'),
    QuorlI18n.t('已完成。'),
    QuorlI18n.t('、'),
    QuorlI18n.t('将从这张图片读取：'),
    QuorlI18n.t('English'),
    QuorlI18n.t('没有这个键'),
    QuorlI18n.t('登录已超时，请重试'),
    QuorlI18n.t('删除平台“{name}”？', { name: '{count}', count: 3 }),
    QuorlI18n.missing(),
  ]);
  assert.deepEqual(inEnglish, [
    'Client version 0.4.1',
    '{count} files',
    '{count} files',
    'Done.',
    ', ',
    'Reading from: ',
    'English',
    '没有这个键',
    'Sign-in timed out. Try again.',
    'Delete platform “{count}”?',
    ['没有这个键'],
  ]);

  await page.evaluate(() => QuorlI18n.setLang('zh'));
  const inChinese = await page.evaluate(() => [
    QuorlI18n.t('客户端版本 {version}', { version: '0.4.1' }),
    QuorlI18n.t('还没有这个键'),
    QuorlI18n.missing(),
  ]);
  assert.deepEqual(inChinese, ['客户端版本 0.4.1', '还没有这个键', ['没有这个键']]);
});

test('every English text keeps the placeholders and line breaks of its key', async () => {
  const page = await pages.open(null, { scripts: SCRIPTS });
  const faults = await page.evaluate(() => {
    const marks = (text) => [...text.matchAll(/\{[A-Za-z0-9_]+\}|<br>/g)].map((m) => m[0]).sort();
    return Object.entries(EN)
      .filter(([key, english]) => JSON.stringify(marks(key)) !== JSON.stringify(marks(english)) ||
        /[\u4e00-\u9fff]/.test(english) || (key.endsWith('：') && !english.endsWith(' ')))
      .map(([key]) => key);
  });
  assert.deepEqual(faults, []);
});

// The vault page shows the native side's account and workspace refusals as they come: each must
// have its English, or an English page shows a Chinese sentence.
test('every account and workspace message of the native side has its English', async () => {
  const headers = ['src/account/account_messages.h', 'src/vault/workspace_messages.h'];
  const messages = headers.flatMap((header) =>
    [...readFileSync(new URL(`../../${header}`, import.meta.url), 'utf8').matchAll(/"([^"]*[\u4e00-\u9fff][^"]*)"/g)]
      .map((match) => match[1]));
  assert.ok(messages.length > 10);
  const page = await pages.open(null, { scripts: SCRIPTS });
  const missing = await page.evaluate((keys) => keys.filter((key) => !Object.hasOwn(EN, key)), messages);
  assert.deepEqual(missing, []);
});

test('a count form reads its first word at 1 and its second otherwise, in English only', async () => {
  const page = await pages.open(null, { storage: { 'quorl.language': 'en' }, scripts: SCRIPTS });
  const cases = [
    // [key, count, English, Chinese]
    ['{count} 个渠道', 0, '0 channels', '0 个渠道'],
    ['{count} 个渠道', 1, '1 channel', '1 个渠道'],
    ['{count} 个渠道', '1', '1 channel', '1 个渠道'],
    ['{count} 个渠道', 2, '2 channels', '2 个渠道'],
    ['{count} 个文件', 0, '0 files', '0 个文件'],
    ['{count} 个文件', 1, '1 file', '1 个文件'],
    ['{count} 个文件', 12, '12 files', '12 个文件'],
  ];
  for (const language of ['en', 'zh']) {
    await page.evaluate((l) => QuorlI18n.setLang(l), language);
    for (const [key, count, english, chinese] of cases) {
      assert.equal(await page.evaluate(([k, c]) => QuorlI18n.t(k, { count: c }), [key, count]),
        language === 'en' ? english : chinese, `${language} ${key} ${count}`);
    }
  }
  // The form itself, with escaping and a value missing: its second word, as in the memory pages.
  const formed = await page.evaluate(() => [
    QuorlI18n.t('{n} {n|box|boxes} of {who}', { n: 1, who: '<A>' }),
    QuorlI18n.t('{n} {n|box|boxes}', {}),
    QuorlI18n.t('{n} {n|box|boxes}'),
    QuorlI18n.t('{n|box|boxes}', { n: '{n|a|b}' }),
  ]);
  assert.deepEqual(formed, ['1 box of &lt;A&gt;', '{n} boxes', '{n} boxes', 'boxes']);
});

// A key that counts with a measure word ("{count} 个渠道") has a count form on that placeholder in
// English. A noun the table counts with "{name|one|other}" somewhere must not follow a count of 1
// in its plural anywhere else: every text is read with each value 1, and after a standalone "1"
// the first counted noun before the next mark, singular or plural, must be singular. A count
// form must also name a placeholder of its key, or it would always read "other".
test('no English text reads a plural noun after a count of one', async () => {
  const page = await pages.open(null, { storage: { 'quorl.language': 'en' }, scripts: SCRIPTS });
  const { plural, faults } = await page.evaluate(() => {
    const singular = new Set();
    const plural = new Set();
    const forms = (text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\|([^|{}]*)\|([^|{}]*)\}/g)];
    for (const english of Object.values(EN)) {
      for (const [, , one, other] of forms(english)) {
        const [ones, others] = [one.split(' '), other.split(' ')];
        for (const word of ones) if (!others.includes(word)) singular.add(word);
        for (const word of others) if (!ones.includes(word)) plural.add(word);
      }
    }
    const faults = new Set();
    for (const [key, english] of Object.entries(EN)) {
      for (const [, name] of forms(english)) if (!key.includes(`{${name}}`)) faults.add(`${key}: no {${name}}`);
      for (const [, name] of key.matchAll(/\{([A-Za-z0-9_]+)\} ?[个项份条次]/g)) {
        if (!english.includes(`{${name}|`)) faults.add(`${key}: no count form`);
      }
      const ones = Object.fromEntries([...key.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map(([, name]) => [name, 1]));
      const text = quorlText(QuorlI18n.t(key, ones));
      for (const [, words] of text.matchAll(/(?<![\w.])1((?: [a-z]+)+)/g)) {
        const counted = words.trim().split(' ').find((word) => singular.has(word) || plural.has(word));
        if (plural.has(counted)) faults.add(text);
      }
    }
    return { plural: [...plural], faults: [...faults] };
  });
  assert.deepEqual(faults, []);
  assert.ok(plural.includes('files'), `counted nouns: ${plural}`);
});

test('in English the platforms tab and the backup list count one in the singular', async () => {
  const second = { id: 'p2', name: 'Marketplace', url: 'https://market.example' };
  const channel = (id, platform) => ({ id, name: id, platform_id: platform, environment_id: '', note: '' });
  const state = clientState({
    platforms: [{ id: PLATFORM, name: 'Storefront', url: 'https://shop.example' }, second,
      { id: 'p3', name: 'Empty', url: 'https://empty.example' }],
    channels: [channel('c1', PLATFORM), channel('c2', 'p2'), channel('c3', 'p2')],
  });
  state.environments[0].backups = [0, 1, 12].map((files, index) =>
    ({ id: `b${index}`, createdAt: 1767225600 + index, files, bytes: 0, kind: 'backup' }));
  const page = await pages.open('index.html?section=environments', {
    commands: { state: () => state, native_heartbeat: () => null, account_status: () => null },
    storage: { 'quorl.language': 'en' },
  });
  await page.locator('#page [data-action="env-backups"]').first().click();
  const counts = (await page.locator('#sheet .backup-row .backup-meta').allInnerTexts())
    .map((meta) => meta.split(' · ')[0]);
  assert.deepEqual(counts, ['0 files', '1 file', '12 files']);
  await page.keyboard.press('Escape');
  await page.locator('[data-tab="platforms"]').click();
  assert.deepEqual(await page.locator('#page article.platform .badge').allInnerTexts(),
    ['1 channel', '2 channels', '0 channels']);
  page.expectNoErrors();
});

test('placeholder values are escaped, and the helpers never turn text into markup', async () => {
  const page = await pages.open(null, { storage: { 'quorl.language': 'zh' }, scripts: SCRIPTS });
  const hostile = '<img src=x onerror="window.__ran = 1">&amp;\'';
  const result = await page.evaluate((name) => {
    const translated = QuorlI18n.t('显示「{name}」', { name });
    const box = document.createElement('div');
    box.append(quorlHtml(translated));
    box.append(quorlHtml('为 AI 智能体打造<br>可信'));
    const built = quorlEl('p', { class: 'x', title: quorlText(translated) }, name, 7, [null, ['a']]);
    document.body.append(box, built);
    return {
      translated,
      text: box.textContent,
      elements: [...box.querySelectorAll('*')].map((element) => element.tagName),
      builtText: built.textContent,
      builtChildren: built.children.length,
      title: built.title,
    };
  }, hostile);
  assert.equal(result.translated,
    '显示「&lt;img src=x onerror=&quot;window.__ran = 1&quot;&gt;&amp;amp;&#39;」');
  assert.equal(result.text, `显示「${hostile}」为 AI 智能体打造可信`);
  assert.deepEqual(result.elements, ['BR']);
  assert.equal(result.builtText, `${hostile}7a`);
  assert.equal(result.builtChildren, 0);
  assert.equal(result.title, `显示「${hostile}」`);
  assert.equal(await page.evaluate(() => quorlText('一<br>二 &lt;b&gt;')), '一\n二 <b>');
  assert.equal(await page.evaluate(() => window.__ran), undefined);
});

test('quorlEl sets classes, properties and attributes as asked', async () => {
  const page = await pages.open(null, { scripts: SCRIPTS });
  const html = await page.evaluate(() => {
    const input = quorlEl('input', { className: ['field', false, 'wide'], value: 'v', required: true,
      disabled: false, hidden: null, maxlength: 256, 'aria-pressed': false, 'data-id': 'a"b' });
    return [input.outerHTML, input.value];
  });
  assert.deepEqual(html, ['<input class="field wide" required="" maxlength="256" ' +
    'aria-pressed="false" data-id="a&quot;b">', 'v']);
  const refused = await page.evaluate(() => {
    try { quorlEl('a', { onclick: 'x()' }); return 'built'; } catch (error) { return error.message; }
  });
  assert.match(refused, /no inline handler/);
});

test('setLang applies a valid preference, stores it, and tells the listeners in order', async () => {
  const page = await pages.open(null, { languages: ['zh-CN'], scripts: SCRIPTS });
  const log = await page.evaluate(() => {
    const heard = [];
    QuorlI18n.onChange(() => heard.push(`a:${QuorlI18n.lang()}`));
    QuorlI18n.onChange(() => heard.push(`b:${QuorlI18n.lang()}`));
    QuorlI18n.setLang('fr');
    heard.push(`after fr:${QuorlI18n.preference()}:${localStorage.getItem('quorl.language')}`);
    QuorlI18n.setLang('en');
    heard.push(`stored ${localStorage.getItem('quorl.language')} ${document.documentElement.lang}`);
    QuorlI18n.setLang('system');
    heard.push(`stored ${localStorage.getItem('quorl.language')} ${document.documentElement.lang}`);
    return heard;
  });
  assert.deepEqual(log, ['after fr:system:null', 'a:en', 'b:en', 'stored en en',
    'a:zh', 'b:zh', 'stored system zh-CN']);
});

test('a change of the system languages or of the stored preference in another page applies again', async () => {
  const first = await pages.open(null, { languages: ['en-US'], scripts: SCRIPTS });
  const second = await pages.open(null, { context: first.context(), scripts: SCRIPTS });
  await second.evaluate(() => {
    window.heard = [];
    QuorlI18n.onChange(() => window.heard.push(QuorlI18n.lang()));
  });
  await first.evaluate(() => QuorlI18n.setLang('zh'));
  await second.waitForFunction(() => window.heard.length === 1);
  assert.deepEqual(await second.evaluate(() => [QuorlI18n.preference(), window.heard]),
    ['zh', ['zh']]);
  await first.evaluate(() => localStorage.clear());
  await second.waitForFunction(() => window.heard.length === 2);
  assert.equal(await second.evaluate(() => QuorlI18n.preference()), 'system');

  // The system's languages change: applied again only while the preference is "system".
  await second.evaluate(() => {
    window.heard = [];
    window.dispatchEvent(new Event('languagechange'));
    QuorlI18n.setLang('zh');
    window.dispatchEvent(new Event('languagechange'));
  });
  assert.deepEqual(await second.evaluate(() => window.heard), ['en', 'zh']);
});
