import {afterEach, beforeEach, expect, test} from 'vitest';
import {act, useState} from 'react';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {skillReadability} from '../src/access/accessModel.js';
import {lineDifference, skillDisplay} from '../src/memory/skillCatalog.js';
import {SkillDetail} from '../src/memory/SkillDetail.jsx';
import {resetSnapshotState} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {press} from './keys.js';
import {byText, click, hasText, mount, settle, type} from './render.jsx';

let view = null;
beforeEach(() => {
  setPreference('zh');
  resetSnapshotState();
});
afterEach(async () => {
  await view?.unmount();
  view = null;
});

const SKILL = fixture('listSkills').items[0];

test('a saved version is compared with the current text line by line', () => {
  expect(lineDifference('a\nb\nc', 'a\nc\nd')).toEqual(['- b', '+ d']);
  expect(lineDifference('same\ntext', 'same\ntext')).toEqual([]);
});

test('a skill without curated texts shows its own name and a shortened description', () => {
  const shown = skillDisplay({name: 'my-skill', description: 'x'.repeat(151)});
  expect(shown.title).toBe('my-skill');
  expect(shown.summary).toBe(`${'x'.repeat(150)}…`);
  expect(shown.topic).toBe('other');
  expect(shown.input).toBe('请查看技能原文中的要求');
});

test.each([
  ['no identity', null, 'global', '尚未配置读取身份'],
  ['a disabled identity', {enabled: false, sourceChoices: [{libraryId: 'default', scopes: ['skills']}]}, '', '此身份未启用'],
  ['no skills scope', {enabled: true, sourceChoices: [{libraryId: 'default', scopes: ['memory']}]}, '', '此技能不在读取范围内'],
  [
    'other projects only',
    {enabled: true, sourceChoices: [{libraryId: 'default', scopes: ['skills']}], projectIds: ['other']},
    'site',
    '此技能不在读取范围内',
  ],
  ['open access', {enabled: true, sourceChoices: [{libraryId: 'default', scopes: ['skills']}], projectIds: []}, 'site', '已获准读取此技能'],
])('readability with %s', (_, client, project, text) => {
  expect(skillReadability(client, 'default', project)).toBe(text);
});

async function openDetail(handlers = {}) {
  const client = fakeClient({handlers});
  installBridge(client.api);
  view = await mount(<SkillDetail skill={SKILL} onClose={() => {}} />);
  await settle();
  return client;
}

test('the detail’s tabs follow the arrow keys and name their panel', async () => {
  await openDetail();
  const tab = (text) => byText(view.container, text);
  tab('技能正文').focus();
  await press('ArrowRight');
  await settle();
  expect(document.activeElement).toBe(tab('配套资源'));
  expect(tab('配套资源').getAttribute('aria-selected')).toBe('true');
  expect(view.container.querySelector('[role="tabpanel"]').getAttribute('aria-labelledby')).toBe(tab('配套资源').id);
  await press('End');
  expect(document.activeElement).toBe(tab('用于当前任务'));
  expect(tab('技能正文').tabIndex).toBe(-1);
});

test('resources outside the skill’s folder are refused without a request', async () => {
  const entries = [
    {path: 'skills/release-notes/../../secrets.md', name: 'up.md', kind: 'file', size: 1},
    {path: 'skills\\release-notes\\x.md', name: 'slash.md', kind: 'file', size: 1},
    {path: 'skills/release-notes/outside', name: 'outside', kind: 'link', size: 0},
    {path: 'skills/release-notes/template.md', name: 'template.md', kind: 'file', size: 1},
  ];
  const client = await openDetail({catalogDirectory: ({path}) => ({path, entries, total: entries.length, warnings: []})});
  await click(byText(view.container, '配套资源'));
  await settle();
  const entry = (name) => Array.from(view.container.querySelectorAll('.entry .link')).find((node) => node.textContent.endsWith(name));
  await click(entry('up.md'));
  expect(hasText(view.container, '只能浏览此技能目录内的资源。')).toBe(true);
  await click(entry('slash.md'));
  await click(entry('outside'));
  expect(hasText(view.container, '这个链接不在当前技能目录内，可到资料目录中查找。')).toBe(true);
  expect(client.methodCalls('catalogRead')).toHaveLength(0);
  await click(entry('template.md'));
  await settle();
  expect(client.methodCalls('catalogRead')[0].args.args[0]).toEqual({
    libraryId: 'default',
    path: 'skills/release-notes/template.md',
    startLine: 1,
    lineCount: 200,
  });
});

test('editing: saving sends the base revision, closing with edits is refused, history shows the diff', async () => {
  const client = await openDetail();
  expect(hasText(view.container, '+ description: Write release notes from the merged changes.')).toBe(true);
  await click(byText(view.container, '编辑技能'));
  await type(view.container.querySelector('textarea.skill-editor'), 'new text');
  await click(view.container.querySelector('.dialog-head .close'));
  expect(hasText(view.container, '请先保存修改，或点击“取消编辑”。')).toBe(true);
  await click(byText(view.container, '保存技能'));
  await settle();
  expect(client.methodCalls('saveSkill')[0].args.args[0]).toEqual({
    libraryId: 'default',
    path: SKILL.path,
    content: 'new text',
    baseRevision: fixture('skillDetail').revision,
  });
  expect(hasText(view.container, '技能已保存，旧版本已保留')).toBe(true);
});

test('the task instruction needs a task and says what it allows', async () => {
  await openDetail();
  await click(byText(view.container, '用于当前任务'));
  await settle();
  await click(byText(view.container, '复制任务说明'));
  expect(hasText(view.container, '请先填写要完成的任务。')).toBe(true);
  // The fixture's identity "Claude Code" may read every skill of the library.
  await type(view.container.querySelector('select'), 'name:Claude Code');
  expect(hasText(view.container, '已获准读取此技能')).toBe(true);
});

test('resources: “展开更多项目” adds the next page; “上一级” asks for the parent from its first page', async () => {
  const folder = 'skills/release-notes';
  const entry = (name, kind = 'file') => ({path: `${folder}/${name}`, name, kind, size: 1});
  const pages = {
    0: {entries: [entry('a.md'), entry('assets', 'directory')], nextOffset: 2},
    2: {entries: [entry('b.md')]},
  };
  const client = await openDetail({
    catalogDirectory: ({path, offset}) => ({path, total: 3, warnings: [], ...(path === folder ? pages[offset] : {entries: []})}),
  });
  await click(byText(view.container, '配套资源'));
  await settle();
  await click(byText(view.container, '展开更多项目'));
  await settle();
  const names = () => Array.from(view.container.querySelectorAll('.entry .link')).map((node) => node.textContent);
  expect(names()).toEqual(['a.md', '▸ assets', 'b.md']);
  expect(byText(view.container, '展开更多项目')).toBeUndefined();
  await click(byText(view.container, '▸ assets'));
  await settle();
  await click(byText(view.container, '上一级'));
  await settle();
  const requests = client.methodCalls('catalogDirectory').map((call) => call.args.args[0]);
  expect(requests.map(({path, offset}) => [path, offset])).toEqual([
    [folder, 0],
    [folder, 2],
    [`${folder}/assets`, 0],
    [folder, 0],
  ]);
  expect(names()).toEqual(['a.md', '▸ assets']);
});

test('the back gesture on a skill with unsaved edits keeps the dialog and its history entry until it closes', async () => {
  window.history.replaceState({quorlMemoryRoute: {page: 'memory'}}, '', '/memory/index.html#memory');
  installBridge(fakeClient().api);
  function Opened() {
    const [open, setOpen] = useState(true);
    return open ? <SkillDetail skill={SKILL} onClose={() => setOpen(false)} /> : <p>closed</p>;
  }
  view = await mount(<Opened />);
  await settle();
  await click(byText(view.container, '编辑技能'));
  await type(view.container.querySelector('textarea.skill-editor'), 'unsaved');
  const back = () => act(async () => window.history.back());
  for (let attempt = 1; attempt <= 2; attempt += 1) {
    await back();
    expect(hasText(view.container, '请先保存修改，或点击“取消编辑”。')).toBe(true);
    expect(window.history.state.quorlMemoryRoute).toEqual({page: 'memory'});
    expect(window.history.state.quorlMemoryDialog).toHaveLength(1);
  }
  await click(byText(view.container, '取消编辑'));
  await back();
  expect(hasText(view.container, 'closed')).toBe(true);
  expect(window.history.state.quorlMemoryDialog).toBeUndefined();
});
