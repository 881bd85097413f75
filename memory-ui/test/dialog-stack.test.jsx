import {afterEach, expect, test} from 'vitest';
import {act, useState} from 'react';
import {Dialog as MemoryDialog} from '../src/components/Dialog.jsx';
import {Dialog as SettingsDialog} from '../src/settings/ui.jsx';
import {openSettings, snapshotOf, settingsTestHooks} from './settings-client.jsx';
import {press, tabs} from './keys.js';
import {byText, click, historySettles, historyStepsLater, mount, type} from './render.jsx';

settingsTestHooks();

let view = null;
afterEach(async () => {
  await view?.unmount();
  view = null;
});

const titles = () => Array.from(document.querySelectorAll('[role="dialog"]')).map((element) => element.getAttribute('aria-label'));
const escape = () => act(async () => window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'})));
const back = async () => {
  await act(async () => window.history.back());
  await historySettles();
};

const GESTURES = [
  ['Escape', escape],
  ['the back gesture', back],
];

test.each(GESTURES)('%s in the test connection dialog closes it alone, then the add-library dialog', async (_, gesture) => {
  view = (await openSettings({snapshot: snapshotOf({testMode: true})})).view;
  await click(byText(view.container, '添加文件夹'));
  await type(document.querySelector('[role="dialog"] select'), 'sync');
  await click(byText(document.body, '添加测试连接'));
  expect(titles()).toEqual(['添加资料库', '添加存储连接']);

  await gesture();
  expect(titles()).toEqual(['添加资料库']);
  await gesture();
  expect(titles()).toEqual([]);
});

// An outer dialog and, opened from it, an inner one that refuses to close until allowed to.
function Nested({Dialog}) {
  const [outer, setOuter] = useState(true);
  const [inner, setInner] = useState(false);
  const [mayClose, setMayClose] = useState(false);
  if (!outer) return <p>all closed</p>;
  return (
    <Dialog title="outer" onClose={() => setOuter(false)}>
      <button type="button" onClick={() => setInner(true)}>
        open inner
      </button>
      {inner && (
        <Dialog title="inner" onClose={() => mayClose && setInner(false)}>
          <button type="button" onClick={() => setMayClose(true)}>
            allow
          </button>
        </Dialog>
      )}
    </Dialog>
  );
}

test.each(
  GESTURES.flatMap(([name, gesture]) => [
    [name, 'memory', 'at once', gesture, MemoryDialog],
    [name, 'settings', 'at once', gesture, SettingsDialog],
    [name, 'memory', 'later', gesture, MemoryDialog],
  ]),
)('%s over a %s dialog that refuses to close keeps both open (history steps %s)', async (_, _kind, steps, gesture, Dialog) => {
  if (steps === 'later') historyStepsLater();
  window.history.replaceState({quorlMemoryRoute: {page: 'memory'}}, '', '/memory/index.html#memory');
  view = await mount(<Nested Dialog={Dialog} />);
  await click(byText(document.body, 'open inner'));
  await gesture();
  await gesture();
  expect(titles()).toEqual(['outer', 'inner']);

  await click(byText(document.body, 'allow'));
  await gesture();
  await historySettles();
  expect(titles()).toEqual(['outer']);
  await gesture();
  await historySettles();
  expect(titles()).toEqual([]);
  expect(window.history.state.quorlMemoryDialog).toBeUndefined();
});

test('the focus goes into a dialog opened over another, stays there, and comes back to its opener in the one below', async () => {
  view = await mount(<Nested Dialog={MemoryDialog} />);
  const opener = byText(document.body, 'open inner');
  expect(document.activeElement).toBe(opener);
  await click(opener);
  const inner = () => document.querySelectorAll('[role="dialog"]')[1];
  expect(document.activeElement).toBe(byText(inner(), 'allow'));
  const round = await tabs(2);
  expect(round.every((element) => inner().contains(element))).toBe(true);

  await click(byText(inner(), 'allow'));
  await press('Escape');
  expect(titles()).toEqual(['outer']);
  expect(document.activeElement).toBe(opener);
});
