import {afterEach, beforeEach, expect, test, vi} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {startAppLock} from '../src/lock/appLock.js';
import {AppLockGate} from '../src/lock/AppLockGate.jsx';
import {AppLockSection} from '../src/settings/AppLockSection.jsx';
import {TopBar} from '../src/shell/TopBar.jsx';
import {engineDropsDisabledFocus} from './keys.js';
import {deferred, fakeClient, fixture} from './fake-client.js';
import {byText, click, hasText, mount, settle, type} from './render.jsx';

const OPEN = {enabled: true, locked: false, idleMinutes: 15, retryAfter: null};
const LOCKED = {enabled: true, locked: true, idleMinutes: 15, retryAfter: null};

let stopLock = () => {};
let stopEngine = () => {};
let view = null;

async function gate(handlers) {
  const client = fakeClient({handlers});
  installBridge(client.api);
  stopLock = startAppLock(window);
  view = await mount(
    <AppLockGate>
      <p>the application</p>
    </AppLockGate>,
  );
  await settle();
  return client;
}

beforeEach(() => setPreference('zh'));
afterEach(async () => {
  stopLock();
  stopEngine();
  await view?.unmount();
  vi.useRealTimers();
});

const pinInput = () => view.container.querySelector('.pin-field input');

test('a lock payload that arrives before the answer to appLockState wins over it', async () => {
  const answer = deferred();
  const client = await gate({appLockState: () => answer.promise});
  expect(hasText(view.container, '正在准备应用锁…')).toBe(true);
  client.emit('memory-lock', OPEN);
  answer.resolve(LOCKED);
  await settle();
  expect(hasText(view.container, 'the application')).toBe(true);
});

test.each([
  ['12a34', '1234', false],
  ['9x8', '98', true],
  ['１２3４5', '35', true],
])('the PIN field given %s holds %s; unlock disabled: %s', async (typed, kept, disabled) => {
  await gate({appLockState: () => LOCKED});
  await type(pinInput(), typed);
  expect(pinInput().value).toBe(kept);
  expect(byText(view.container, '解锁').disabled).toBe(disabled);
});

test('a retry time 9.2 s ahead waits 10 s, counting down, before unlocking is possible', async () => {
  vi.useFakeTimers({toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date']});
  vi.setSystemTime(new Date('2025-06-01T08:00:00.000Z'));
  await gate({appLockState: () => fixture('appLockState')}); // retryAfter 08:00:09.200
  await type(pinInput(), '1234');
  expect(hasText(view.container, '请在 10 秒后重试。')).toBe(true);
  expect(byText(view.container, '解锁').disabled).toBe(true);
  await vi.advanceTimersByTimeAsync(1000);
  await settle();
  expect(hasText(view.container, '请在 9 秒后重试。')).toBe(true);
  await vi.advanceTimersByTimeAsync(8100);
  await settle();
  expect(byText(view.container, '解锁').disabled).toBe(true);
  await vi.advanceTimersByTimeAsync(100);
  await settle();
  expect(hasText(view.container, '秒后重试')).toBe(false);
  expect(byText(view.container, '解锁').disabled).toBe(false);
});

test('a wrong PIN shows the message and empties the field; the right one opens the app', async () => {
  const client = await gate({
    appLockState: () => LOCKED,
    unlockApp: (pin) => (pin === '1234' ? OPEN : Promise.reject("Error invoking remote method 'unlockApp': PIN 不正确")),
  });
  await type(pinInput(), '9999');
  await click(byText(view.container, '解锁'));
  await settle();
  expect(hasText(view.container, 'PIN 不正确')).toBe(true);
  expect(pinInput().value).toBe('');
  await type(pinInput(), '1234');
  await click(byText(view.container, '解锁'));
  await settle();
  expect(hasText(view.container, 'the application')).toBe(true);
  expect(client.methodCalls('unlockApp').map((call) => call.args.args)).toEqual([['9999'], ['1234']]);
});

test('reset by recovery code: masked code field, the new code shown once, then unlock with the new PIN', async () => {
  const client = await gate({appLockState: () => LOCKED, unlockApp: () => OPEN});
  await click(byText(view.container, '忘记 PIN，使用恢复码'));
  const code = view.container.querySelector('input[maxlength="100"]');
  expect(code.type).toBe('password');
  expect(code.getAttribute('autocomplete')).toBe('off');
  const [pin, confirmPin] = view.container.querySelectorAll('.pin-field input');
  await type(pin, '2468');
  await type(confirmPin, '2468');
  expect(byText(view.container, '重设 PIN').disabled).toBe(true); // no code yet
  await type(code, '  ');
  expect(byText(view.container, '重设 PIN').disabled).toBe(true); // a blank code
  await type(code, 'K7QF-2MZP-9XRB-H4TD-W8NC');
  await click(byText(view.container, '重设 PIN'));
  await settle();
  expect(client.methodCalls('resetAppLock')[0].args.args).toEqual([
    {recoveryCode: 'K7QF-2MZP-9XRB-H4TD-W8NC', pin: '2468', confirmPin: '2468'},
  ]);
  expect(hasText(view.container, fixture('resetAppLock').recoveryCode)).toBe(true);
  expect(hasText(view.container, 'the application')).toBe(false);
  expect(byText(view.container, '完成').disabled).toBe(true);
  await click(view.container.querySelector('.recovery-code input[type="checkbox"]'));
  await click(byText(view.container, '完成'));
  await settle();
  expect(client.methodCalls('unlockApp')[0].args.args).toEqual(['2468']);
  expect(hasText(view.container, 'the application')).toBe(true);
});

test('the reset form waits out the retry time too, counting down, before it can be sent', async () => {
  vi.useFakeTimers({toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date']});
  vi.setSystemTime(new Date('2025-06-01T08:00:00.000Z'));
  const client = await gate({appLockState: () => fixture('appLockState')}); // retryAfter 08:00:09.200
  await click(byText(view.container, '忘记 PIN，使用恢复码'));
  await type(view.container.querySelector('input[maxlength="100"]'), 'K7QF-2MZP-9XRB-H4TD-W8NC');
  for (const input of view.container.querySelectorAll('.pin-field input')) await type(input, '2468');
  expect(hasText(view.container, '请在 10 秒后重试。')).toBe(true);
  expect(byText(view.container, '重设 PIN').disabled).toBe(true);
  await vi.advanceTimersByTimeAsync(9200);
  await settle();
  expect(hasText(view.container, '秒后重试')).toBe(false);
  await click(byText(view.container, '重设 PIN'));
  await settle();
  expect(client.methodCalls('resetAppLock')).toHaveLength(1);
});

test('after a disconnect the state is dropped, the user is told, and later payloads are ignored', async () => {
  const client = await gate({appLockState: () => OPEN});
  expect(hasText(view.container, 'the application')).toBe(true);
  client.emit('memory-disconnected', null);
  await settle();
  expect(hasText(view.container, '资料服务连接已断开，请重新连接以核对应用锁。')).toBe(true);
  expect(byText(view.container, '重新连接')).toBeTruthy();
  client.emit('memory-lock', OPEN);
  await settle();
  expect(hasText(view.container, 'the application')).toBe(false);
});

test('with the lock on, the app locks itself after its idle minutes without input', async () => {
  vi.useFakeTimers({toFake: ['setTimeout', 'clearTimeout']});
  const client = await gate({appLockState: () => ({...OPEN, idleMinutes: 5}), lockApp: () => LOCKED});
  await vi.advanceTimersByTimeAsync(4 * 60 * 1000);
  window.dispatchEvent(new Event('keydown'));
  await vi.advanceTimersByTimeAsync(4 * 60 * 1000);
  expect(client.methodCalls('lockApp')).toHaveLength(0);
  await vi.advanceTimersByTimeAsync(60 * 1000);
  expect(client.methodCalls('lockApp')).toHaveLength(1);
});

// The top bar and a page with its heading and the app lock's section in a folded block, behind
// the lock; the block is drawn folded again after the lock.
function Screens() {
  return (
    <>
      <TopBar />
      <main>
        <h1>设置</h1>
        <details>
          <summary>高级</summary>
          <AppLockSection />
        </details>
      </main>
    </>
  );
}

async function mountScreens() {
  view = await mount(
    <AppLockGate>
      <Screens />
    </AppLockGate>,
  );
  await settle();
}

async function lockedFrom(focusOn) {
  const locking = deferred();
  const client = fakeClient({handlers: {appLockState: () => OPEN, lockApp: () => locking.promise, unlockApp: () => OPEN}});
  installBridge(client.api);
  stopLock = startAppLock(window);
  await mountScreens();
  view.container.querySelector('details').open = true;
  stopEngine = engineDropsDisabledFocus();
  const control = focusOn && byText(view.container, focusOn);
  // Return on the control that locks, or the focus nowhere when the lock comes by itself.
  if (control) {
    control.focus();
    await click(control);
  } else {
    document.activeElement.blur();
  }
  // The service tells every page of the lock, then answers the control that asked.
  client.emit('memory-lock', LOCKED);
  locking.resolve(LOCKED);
  await settle();
  expect(pinInput()).toBe(document.activeElement);
  await type(pinInput(), '2580');
  await click(byText(view.container, '解锁'));
  await settle();
  expect(hasText(view.container, '立即锁定')).toBe(true);
}

test.each([
  ['“立即锁定” in the settings', '立即锁定', () => byText(view.container, '立即锁定')],
  ['the top bar’s “锁定”', '锁定', () => byText(view.container, '锁定')],
  ['no control (the idle lock)', null, () => view.container.querySelector('h1')],
])('unlocked by PIN after %s, the focus goes back to it, or else to the heading', async (_, control, expected) => {
  await lockedFrom(control);
  expect(document.activeElement).toBe(expected());
  // The block it was in is unfolded again, as it was when the lock came.
  if (control === '立即锁定') expect(view.container.querySelector('details').open).toBe(true);
});

test('an app opened locked gives the focus to the page’s heading once unlocked', async () => {
  installBridge(fakeClient({handlers: {appLockState: () => LOCKED, unlockApp: () => OPEN}}).api);
  stopLock = startAppLock(window);
  await mountScreens();
  await type(pinInput(), '2580');
  await click(byText(view.container, '解锁'));
  await settle();
  expect(document.activeElement).toBe(view.container.querySelector('h1'));
});
