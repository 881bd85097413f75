import {afterEach, describe, expect, test, vi} from 'vitest';
import {brain, command, DISCONNECTED_EVENT, DISCONNECTED_MESSAGE, installBridge} from '../src/bridge.js';
import {startHeartbeat} from '../src/heartbeat.js';
import {deferred, fakeClient} from './fake-client.js';

describe('brain', () => {
  test('every string-named member but "then" sends its method with the arguments in order', async () => {
    const client = fakeClient({handlers: {anyName: (...args) => ({echo: args})}});
    installBridge(client.api);
    expect(await brain.anyName('a', {b: 1}, [2])).toEqual({echo: ['a', {b: 1}, [2]]});
    await brain.anyName();
    expect(client.methodCalls('anyName').map((call) => call.args.args)).toEqual([
      ['a', {b: 1}, [2]],
      [],
    ]);
  });

  test('is never taken for a promise and gives nothing for symbols', async () => {
    installBridge(fakeClient().api);
    expect(brain.then).toBeUndefined();
    expect(brain[Symbol.iterator]).toBeUndefined();
    expect(await brain).toBe(brain);
    expect(window.brain).toBe(brain);
    expect(brain.rendererReady()).toBeUndefined();
  });

  test('a refusal of the command fails the call with the native message', async () => {
    installBridge(fakeClient({handlers: {snapshot: () => Promise.reject('资料服务已关闭')}}).api);
    await expect(brain.snapshot()).rejects.toBe('资料服务已关闭');
  });

  test.each([
    ['answered', (pending) => pending.resolve('late answer')],
    ['refused', (pending) => pending.reject('资料服务正在关闭')],
  ])('a call sent before a disconnect and %s after it fails with the disconnect; later calls are answered', async (_, settle) => {
    const pending = deferred();
    const client = fakeClient({handlers: {slow: () => pending.promise, fast: () => 'ok'}});
    installBridge(client.api);
    const heard = vi.fn();
    window.addEventListener(DISCONNECTED_EVENT, heard);
    const slow = brain.slow();
    await vi.waitFor(() => expect(client.methodCalls('slow')).toHaveLength(1));
    client.emit('memory-disconnected', null);
    settle(pending);
    await expect(slow).rejects.toBe(DISCONNECTED_MESSAGE);
    expect(await brain.fast()).toBe('ok');
    expect(heard).toHaveBeenCalledTimes(1);
    window.removeEventListener(DISCONNECTED_EVENT, heard);
  });

  test('change and lock payloads reach every listener of their own set until it is removed', () => {
    const client = fakeClient();
    installBridge(client.api);
    const change = vi.fn();
    const lock = vi.fn();
    const stopChange = brain.onChange(change);
    brain.onAppLockChange(lock);
    client.emit('memory-change', {running: true});
    client.emit('memory-lock', {locked: true});
    stopChange();
    client.emit('memory-change', {running: false});
    expect(change.mock.calls).toEqual([[{running: true}]]);
    expect(lock.mock.calls).toEqual([[{locked: true}]]);
  });

  test('a listener that cannot be registered fails every call with its error', async () => {
    installBridge(fakeClient({listenFails: 'memory-lock'}).api);
    await expect(brain.snapshot()).rejects.toBe('listen refused');
  });
});

describe('heartbeat', () => {
  afterEach(() => vi.useRealTimers());

  test('one call a second, never two at once, and none after the page is hidden', async () => {
    vi.useFakeTimers();
    const beats = [];
    const client = fakeClient({
      commands: {
        native_heartbeat: () => {
          const beat = deferred();
          beats.push(beat);
          return beat.promise;
        },
      },
    });
    installBridge(client.api);
    const stop = startHeartbeat(window);
    await vi.advanceTimersByTimeAsync(1000);
    expect(beats).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2500); // the first is still pending
    expect(beats).toHaveLength(1);
    beats[0].reject('ignored');
    await vi.advanceTimersByTimeAsync(1000);
    expect(beats).toHaveLength(2);
    beats[1].resolve(null);
    window.dispatchEvent(new Event('pagehide'));
    await vi.advanceTimersByTimeAsync(5000);
    expect(beats).toHaveLength(2);
    stop();
  });
});

test('command sends a page command of the client', async () => {
  const client = fakeClient({commands: {state: () => ({environments: []})}});
  installBridge(client.api);
  expect(await command('state', {})).toEqual({environments: []});
});
