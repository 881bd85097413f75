// The memory page's tabs by keyboard: one Tab stop on the chosen tab, the arrow keys, Home and
// End move to another tab and choose it, and the panel is named by the chosen tab.
import {afterEach, beforeEach, expect, test} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {MemoryPage} from '../src/memory/MemoryPage.jsx';
import {navigate, startRouter, useRoute} from '../src/router.js';
import {offerSnapshot, resetSnapshotState} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {press} from './keys.js';
import {mount, settle} from './render.jsx';

let view = null;
let stopRouter = null;

beforeEach(() => {
  setPreference('zh');
  resetSnapshotState();
});
afterEach(async () => {
  await view?.unmount();
  view = null;
  stopRouter?.();
});

function Page() {
  const route = useRoute();
  return <MemoryPage route={route} />;
}

async function openOn(tab) {
  installBridge(fakeClient({handlers: {workspaceState: () => ({brains: []})}}).api);
  offerSnapshot(fixture('snapshot'));
  window.history.replaceState(null, '', '/memory/index.html#memory');
  stopRouter = startRouter();
  navigate('memory', {tab}, {replace: true});
  view = await mount(<Page />);
  await settle();
}

const tabNamed = (text) => Array.from(document.querySelectorAll('[role="tab"]')).find((tab) => tab.textContent === text);

test.each([
  ['资料', 'ArrowRight', '记录'],
  ['待确认', 'ArrowRight', '资料'],
  ['资料', 'ArrowLeft', '待确认'],
  ['技能', 'ArrowLeft', '记录'],
  ['技能', 'Home', '资料'],
  ['记录', 'End', '待确认'],
])('on “%s”, %s chooses and focuses “%s”; the row stays one Tab stop', async (from, key, to) => {
  const ids = {资料: 'files', 记录: 'records', 技能: 'skills', 待确认: 'suggestions'};
  await openOn(ids[from]);
  tabNamed(from).focus();
  await press(key);
  await settle();

  const chosen = tabNamed(to);
  expect(document.activeElement).toBe(chosen);
  expect(chosen.getAttribute('aria-selected')).toBe('true');
  const tabs = Array.from(document.querySelectorAll('[role="tab"]'));
  expect(tabs.map((tab) => tab.tabIndex)).toEqual(tabs.map((tab) => (tab === chosen ? 0 : -1)));
  const panel = document.getElementById(chosen.getAttribute('aria-controls'));
  expect(panel.getAttribute('role')).toBe('tabpanel');
  expect(panel.getAttribute('aria-labelledby')).toBe(chosen.id);
  expect(panel.querySelector(`.${ids[to]}-tab`)).not.toBe(null);

  // Tab leaves the row for the panel.
  await press('Tab');
  expect(document.activeElement.getAttribute('role')).not.toBe('tab');
});
