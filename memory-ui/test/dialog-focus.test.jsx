// The keyboard in the memory pages' dialogs: a dialog opens with the focus on its first field,
// Tab and Shift+Tab go round its own controls, and once it closes the focus goes back to the
// control that opened it, or to what stands in that control's place.
import {afterEach, expect, test} from 'vitest';
import {act, useState} from 'react';
import {installBridge} from '../src/bridge.js';
import {Dialog} from '../src/components/Dialog.jsx';
import {offerLockState} from '../src/lock/appLock.js';
import {MemoryPage} from '../src/memory/MemoryPage.jsx';
import {offerSnapshot, resetSnapshotState} from '../src/snapshot.js';
import {deferred, fakeClient, fixture} from './fake-client.js';
import {press, tabs} from './keys.js';
import {byText, click, mount, settle, type} from './render.jsx';
import {openSettings, settingsTestHooks} from './settings-client.jsx';

settingsTestHooks();

let view = null;
afterEach(async () => {
  await view?.unmount();
  view = null;
});

const shownDialog = () => Array.from(document.querySelectorAll('[role="dialog"]')).at(-1) ?? null;
const focused = () => document.activeElement;
// The label of the focused field, or the text of the focused control.
const focusName = () => {
  const active = focused();
  const label = active.closest('label');
  return (label ? label.querySelector('span') : active).textContent.trim();
};

async function memoryPage() {
  resetSnapshotState();
  installBridge(fakeClient({handlers: {workspaceState: () => ({brains: []})}}).api);
  offerSnapshot(fixture('snapshot'));
  view = await mount(<MemoryPage route={{page: 'memory', tab: 'records'}} />);
  await settle();
}

async function settingsPage() {
  view = (await openSettings()).view;
}

// Presses the button labelled `label` as Return on it would, with the focus on the button.
async function openFrom(label, within = view.container) {
  const opener = byText(within, label);
  opener.focus();
  await click(opener);
  await settle();
  return opener;
}

test.each([
  ['记一条', memoryPage, '标题'],
  ['设置备份', settingsPage, '连接名称'],
  ['添加文件夹', settingsPage, '资料库名称'],
  ['新建项目', settingsPage, '资料库'],
])('“%s” opens on its first field, Tab goes round the dialog alone, Escape gives the focus back', async (label, page, field) => {
  await page();
  const opener = await openFrom(label);
  const dialog = shownDialog();
  expect(dialog.contains(focused())).toBe(true);
  expect(focusName()).toBe(field);

  const first = focused();
  const count = Array.from(dialog.querySelectorAll('button, input, select, textarea')).filter((element) => !element.disabled).length;
  const round = await tabs(count);
  expect(round.every((element) => dialog.contains(element))).toBe(true);
  expect(round.at(-1)).toBe(first);
  // Shift+Tab from the × (the first control) goes to the last, named as WebKitGTK names it.
  const close = dialog.querySelector('.dialog-head .close');
  close.focus();
  await press('Unidentified', {shift: true, code: 'Tab'});
  expect(focused()).toBe(round[round.indexOf(close) - 1]);

  await press('Escape');
  expect(shownDialog()).toBe(null);
  expect(focused()).toBe(opener);
});

const LOCK_OFF = {enabled: false, locked: false, idleMinutes: 0, retryAfter: null};
const LOCK_ON = {...LOCK_OFF, enabled: true};

async function appLockSettings(state, handlers = {}) {
  view = (await openSettings({handlers})).view;
  await act(async () => offerLockState(state));
}

// The focus can fall to the page's body while a dialog is open (a control of it went in a
// redraw); the next Tab takes it back into the dialog at its first control, Shift+Tab (as
// WebKitGTK names it) at its last, never to the page behind the dialog.
test.each([
  ['记一条', memoryPage],
  ['设置备份', settingsPage],
])('with “%s” open and the focus fallen to the page, Tab and Shift+Tab bring it back into the dialog', async (label, page) => {
  await page();
  await openFrom(label);
  const dialog = shownDialog();
  const stops = Array.from(dialog.querySelectorAll('button, input, select, textarea')).filter((element) => !element.disabled);
  for (const [shift, expected] of [
    [false, stops[0]],
    [true, stops.at(-1)],
  ]) {
    await act(async () => focused().blur());
    expect(focused()).toBe(document.body);
    await press(shift ? 'Unidentified' : 'Tab', {shift, code: 'Tab'});
    expect(focused()).toBe(expected);
  }
});

test('once the PIN is saved the recovery code has the focus, and after it the button in the opener’s place', async () => {
  await appLockSettings(LOCK_OFF, {setupAppLock: () => ({state: LOCK_ON, recoveryCode: 'ABCD-EFGH-JKLM'})});
  await openFrom('启用应用锁');
  expect(focusName()).toBe('新的四位 PIN');
  const [pin, again] = shownDialog().querySelectorAll('.pin-field input');
  await type(pin, '2580');
  await type(again, '2580');
  // Return in the second field sends the form; the field goes with it.
  again.focus();
  await click(byText(shownDialog(), '保存'));
  await settle();
  expect(shownDialog().textContent).toContain('请保存新的恢复码');
  expect(focusName()).toBe('我已保存恢复码');
  // "完成" waits for the box: the round is ×, "复制恢复码" and the box.
  const kept = focused();
  const round = await tabs(3);
  expect(round.every((element) => shownDialog().contains(element))).toBe(true);
  expect(round.at(-1)).toBe(kept);

  await click(kept);
  await openFrom('完成', shownDialog());
  // "启用应用锁" went with the lock turned on; the first of the buttons in its place has the focus.
  expect(shownDialog()).toBe(null);
  expect(focused().textContent).toBe('立即锁定');
});

test('“关闭应用锁” opens on the PIN field, and Escape gives the focus back to it', async () => {
  await appLockSettings(LOCK_ON);
  const disable = await openFrom('关闭应用锁');
  expect(focusName()).toBe('当前 PIN');
  await press('Escape');
  expect(shownDialog()).toBe(null);
  expect(focused()).toBe(disable);
});

test('a save refused after its button was held gives the focus back to that button', async () => {
  const answer = deferred();
  view = (await openSettings({handlers: {createProject: () => answer.promise}})).view;
  await openFrom('新建项目');
  const dialog = shownDialog();
  await type(dialog.querySelector('form input:not([readonly])'), '新项目');
  const create = byText(dialog, '创建项目');
  create.focus();
  // The engine takes the focus from the button it holds (this document would keep it there).
  create.blur();
  await click(create);
  expect(create.disabled).toBe(true);
  answer.reject('项目名称已存在');
  await settle();
  expect(create.disabled).toBe(false);
  expect(focused()).toBe(create);
});

// Four rows of two buttons; "open" opens a dialog that can delete the row or be followed by a
// second dialog in its stead.
function Rows() {
  const [rows, setRows] = useState([1, 2, 3, 4]);
  const [shown, setShown] = useState(null);
  const close = () => setShown(null);
  return (
    <>
      <ul>
        {rows.map((row) => (
          <li key={row}>
            <button type="button" onClick={() => setShown({row, step: 'first'})}>{`open ${row}`}</button>
            <button type="button">{`other ${row}`}</button>
          </li>
        ))}
      </ul>
      {shown?.step === 'first' && (
        <Dialog title="first" onClose={close}>
          <button
            type="button"
            onClick={() => {
              setRows((held) => held.filter((row) => row !== shown.row));
              close();
            }}
          >
            delete
          </button>
          <button type="button" onClick={() => setShown({...shown, step: 'second'})}>
            next
          </button>
        </Dialog>
      )}
      {shown?.step === 'second' && (
        <Dialog title="second" onClose={close}>
          <button type="button">done</button>
        </Dialog>
      )}
    </>
  );
}

test.each([
  ['its row is deleted', 3, ['delete'], 'open 4'],
  ['the last row is deleted', 4, ['delete'], 'other 3'],
  ['a second dialog took its place and closes', 3, ['next', 'Escape'], 'open 3'],
])('when %s, the focus goes to what stands in the opener’s place', async (_, row, steps, expected) => {
  view = await mount(<Rows />);
  await openFrom(`open ${row}`);
  for (const step of steps) {
    if (step === 'Escape') await press('Escape');
    else await openFrom(step, shownDialog());
  }
  expect(shownDialog()).toBe(null);
  expect(focused().textContent).toBe(expected);
});
