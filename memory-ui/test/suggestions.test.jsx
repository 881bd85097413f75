import {afterEach, beforeEach, expect, test} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {SuggestionsTab} from '../src/memory/SuggestionsTab.jsx';
import {resetSnapshotState} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {byText, click, hasText, mount, settle} from './render.jsx';

let view = null;
beforeEach(() => {
  setPreference('zh');
  resetSnapshotState();
});
afterEach(async () => view?.unmount());

function proposal(id, title) {
  return {...fixture('memoryProposals').items[0], id, title};
}

test('accepting three where the second fails leaves the second and third pending and says one of three is done', async () => {
  const pending = new Map([
    ['p1', proposal('p1', '第一条')],
    ['p2', proposal('p2', '第二条')],
    ['p3', proposal('p3', '第三条')],
  ]);
  const client = fakeClient({
    handlers: {
      memoryProposals: () => ({items: [...pending.values(), {...proposal('p0', '已处理'), status: 'accepted'}], warnings: []}),
      resolveMemoryProposal: (id) => {
        if (id === 'p2') return Promise.reject('内容已被修改');
        pending.delete(id);
        return {id, status: 'accepted'};
      },
    },
  });
  installBridge(client.api);
  view = await mount(<SuggestionsTab />);
  await settle();
  expect(hasText(view.container, '已处理')).toBe(false); // only pending ones are listed
  expect(hasText(view.container, 'Claude Code')).toBe(true); // named by the access state
  await click(byText(view.container, '选择全部建议 (3)'));
  await click(byText(view.container, '接受所选 (3)'));
  await settle();
  expect(client.methodCalls('resolveMemoryProposal').map((call) => call.args.args)).toEqual([
    ['p1', 'accept'],
    ['p2', 'accept'],
  ]);
  expect(hasText(view.container, '已完成 1 / 3，剩余建议保持待确认。内容已被修改')).toBe(true);
  expect(hasText(view.container, '第一条')).toBe(false);
  expect(hasText(view.container, '第二条')).toBe(true);
  expect(hasText(view.container, '第三条')).toBe(true);
});
