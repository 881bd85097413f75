// The focus across a change of screen, in the whole application: the new screen's heading takes
// it, going back gives it to the link that opened the sub-page, and a change within a screen
// (the memory tabs) leaves it where it is.
import {afterEach, beforeEach, expect, test} from 'vitest';
import {App} from '../src/App.jsx';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {offerLockState} from '../src/lock/appLock.js';
import {navigate, startRouter} from '../src/router.js';
import {offerSnapshot, resetSnapshotState} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {press} from './keys.js';
import {byText, click, historySettles, mount, settle} from './render.jsx';

let view = null;
let stopRouter = null;

beforeEach(() => {
  setPreference('zh');
  localStorage.clear();
  resetSnapshotState();
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  stopRouter?.();
});

async function openApp(page) {
  installBridge(fakeClient({handlers: {workspaceState: () => ({brains: []})}}).api);
  offerLockState({enabled: false, locked: false});
  offerSnapshot(fixture('snapshot'));
  window.history.replaceState(null, '', `/memory/index.html#${page}`);
  stopRouter = startRouter();
  view = await mount(<App />);
  await settle();
}

const focused = () => document.activeElement;
const screen = () => document.querySelector('.quorl-content');

// Return on a control, as the engine carries it out: the control has the focus and is pressed.
async function pressReturnOn(control) {
  control.focus();
  await click(control);
  await settle();
}

// The link `label` in the block `block` of the settings page, that block unfolded as by Return
// on its heading.
function linkIn(block, label) {
  const area = screen().querySelector(block);
  if (area.tagName === 'DETAILS') area.open = true;
  return byText(area, label);
}

test.each([
  ['.set-advanced-block', '找回资料', '找回资料'],
  ['.set-advanced-block', '备份详情', '云端备份'],
  ['.set-advanced-block', '完整导入导出', '完整导入导出'],
  ['.set-advanced-block', '冲突处理', '冲突处理'],
  ['.set-library-row', '查看', '我的资料库'],
  ['.set-page .heading', '使用指南', '使用指南'],
])('Return on “%s › %s” focuses the heading “%s”; “‹ 返回设置” gives the focus back to the link', async (block, label, heading) => {
  await openApp('settings');
  await pressReturnOn(linkIn(block, label));

  expect(focused().tagName).toBe('H1');
  expect(focused().textContent).toContain(heading);
  // The next Tab goes on in the screen, from its heading.
  const title = focused();
  await press('Tab');
  expect(screen().contains(focused())).toBe(true);
  expect(title.compareDocumentPosition(focused()) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();

  await pressReturnOn(byText(screen(), '‹ 返回设置'));
  expect(focused().textContent).toBe(label);
  expect(screen().querySelector(block).contains(focused())).toBe(true);
  expect(focused().closest('details:not([open])')).toBe(null);
});

test('a step back in history gives the focus to the link that opened the sub-page; a step forward to its heading', async () => {
  await openApp('settings');
  const recovery = linkIn('.set-advanced-block', '找回资料');
  await pressReturnOn(recovery);
  expect(focused().textContent).toBe('找回资料');
  expect(focused().tagName).toBe('H1');

  window.history.back();
  await historySettles();
  expect(focused()).toBe(linkIn('.set-advanced-block', '找回资料'));
  window.history.forward();
  await historySettles();
  expect(focused().tagName).toBe('H1');
  expect(focused().textContent).toBe('找回资料');
});

test('the memory pages’ own navigation: the heading takes the focus, the tabs keep it', async () => {
  await openApp('settings');
  await pressReturnOn(byText(document, '记忆管理'));
  expect(focused().tagName).toBe('H1');
  expect(focused().textContent).toBe('记忆');

  const chosen = document.querySelector('[role="tab"][aria-selected="true"]');
  chosen.focus();
  await press('ArrowRight');
  await settle();
  expect(focused().getAttribute('role')).toBe('tab');
  expect(focused()).not.toBe(chosen);
  expect(focused().getAttribute('aria-selected')).toBe('true');

  // Back on the settings page by its navigation button, which stayed on the page: its heading.
  await pressReturnOn(byText(document, '记忆设置'));
  expect(focused().textContent).toBe('设置');
  // A move to the screen already shown leaves the focus where it is.
  const nav = byText(document, '记忆设置');
  await pressReturnOn(nav);
  expect(focused()).toBe(nav);
});
