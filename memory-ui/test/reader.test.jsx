// @vitest-environment jsdom
// The reader renders documents, so it runs in a DOM the sanitiser fully supports.
import {afterEach, beforeEach, expect, test, vi} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {readPreferences} from '../src/memory/catalogPreferences.js';
import {Reader} from '../src/memory/Reader.jsx';
import {fakeClient, fixture} from './fake-client.js';
import {byText, click, hasText, mount, settle, type} from './render.jsx';

const TOTAL = 450;
const PATH = 'docs/guide.md';

// A document of 450 numbered lines, served in the windows asked for.
function serveWindows({startLine = 1, lineCount}) {
  const end = Math.min(TOTAL, startLine + lineCount - 1);
  const lines = [];
  for (let line = startLine; line <= end; line += 1) lines.push(`line ${line}`);
  if (startLine === 1) lines[0] = '[same folder](notes.md#L7) [outside](https://example.com) [up](../../escape.md) [here](#L300)';
  const answer = {...fixture('catalogRead'), content: lines.join('\n'), startLine, endLine: end, totalLines: TOTAL};
  answer.item = {...answer.item, path: PATH};
  if (end < TOTAL) answer.nextLine = end + 1;
  else delete answer.nextLine;
  return answer;
}

let view = null;
let opened = null;

async function read(handlers = {}) {
  const client = fakeClient({handlers: {catalogRead: serveWindows, ...handlers}});
  installBridge(client.api);
  opened = vi.fn();
  view = await mount(
    <Reader libraryId="default" path={PATH} revision="rev-1" onBack={() => {}} onLocate={() => {}} onOpenDocument={opened} />,
  );
  await settle();
  return client;
}

const reads = (client) => client.methodCalls('catalogRead').map((call) => call.args.args[0]);
const link = (text) => Array.from(view.container.querySelectorAll('.markdown [data-href]')).find((node) => node.textContent === text);

beforeEach(() => {
  setPreference('zh');
  localStorage.clear();
});
afterEach(async () => {
  await view?.unmount();
});

test('a document is read in windows of 200 lines, the revision only on the first read', async () => {
  const client = await read();
  expect(hasText(view.container, '第 1–200 行，共 450 行')).toBe(true);
  await click(byText(view.container, '下一段'));
  await settle();
  await click(byText(view.container, '下一段'));
  await settle();
  expect(hasText(view.container, '第 401–450 行，共 450 行')).toBe(true);
  expect(byText(view.container, '下一段').disabled).toBe(true);
  await click(byText(view.container, '上一段'));
  await settle();
  expect(reads(client)).toEqual([
    {libraryId: 'default', path: PATH, revision: 'rev-1', startLine: 1, lineCount: 200},
    {libraryId: 'default', path: PATH, startLine: 201, lineCount: 200},
    {libraryId: 'default', path: PATH, startLine: 401, lineCount: 200},
    {libraryId: 'default', path: PATH, startLine: 201, lineCount: 200},
  ]);
  expect(readPreferences().recent.map((entry) => entry.path)).toEqual([PATH]);
});

const OUT_OF_RANGE = '请输入 1 到 450 之间的行号。';
test.each([
  ['0', OUT_OF_RANGE],
  ['451', OUT_OF_RANGE],
  ['1.5', OUT_OF_RANGE],
  ['', OUT_OF_RANGE],
  ['300', null],
])('jumping to line “%s” asks for it, or says beside the field which lines there are', async (line, refusal) => {
  const client = await read();
  await type(view.container.querySelector('input.jump'), line);
  await click(byText(view.container, '跳到行'));
  await settle();
  expect(reads(client).some((request) => request.startLine === Number(line))).toBe(refusal === null);
  expect(view.container.querySelector('.reader-jump [role="alert"]')?.textContent ?? null).toBe(refusal);
});

test('links open documents of the same library and never navigate the window', async () => {
  const client = await read();
  const address = window.location.href;
  await click(link('same folder'));
  expect(opened).toHaveBeenCalledWith({libraryId: 'default', path: 'docs/notes.md', line: 7});
  for (const text of ['outside', 'up']) {
    opened.mockClear();
    await click(link(text));
    expect(opened).not.toHaveBeenCalled();
    expect(hasText(view.container, '此链接无法在资料库内打开，请在原文件中核对。')).toBe(true);
  }
  await click(link('here'));
  await settle();
  expect(reads(client).pop()).toMatchObject({startLine: 300});
  expect(window.location.href).toBe(address);
  expect(view.container.querySelector('.markdown a[href]')).toBeNull();
});

test('the source view numbers the lines from the window’s start', async () => {
  await read();
  await click(byText(view.container, '下一段'));
  await settle();
  await click(byText(view.container, '原文与行号'));
  const list = view.container.querySelector('ol.source-lines');
  expect(list.getAttribute('start')).toBe('201');
  expect(list.querySelector('li').textContent).toBe('line 201');
});

test('a failed read says the file was not changed and offers a retry', async () => {
  let fail = true;
  const client = await read({catalogRead: (request) => (fail ? Promise.reject('文件不存在') : serveWindows(request))});
  expect(hasText(view.container, '请返回目录检查来源，或刷新重试；此操作未修改原文件。')).toBe(true);
  expect(byText(view.container, '定位目录')).toBeTruthy();
  fail = false;
  await click(byText(view.container, '重试读取'));
  await settle();
  expect(hasText(view.container, '第 1–200 行，共 450 行')).toBe(true);
  expect(reads(client)[1].revision).toBeUndefined();
});

test('a record is edited only when it is still the one the document names', async () => {
  await read({notebookState: () => ({...fixture('notebookState'), records: []})});
  await click(byText(view.container, '编辑记录'));
  await settle();
  expect(hasText(view.container, '记录已变化，请刷新后重试。')).toBe(true);
});
