// The app lock's state as the service reports it. The state asked for at start is used only
// when no "memory-lock" payload came first; every payload replaces it. After the service
// disconnected, the state is dropped and later payloads are ignored until the page reloads,
// because they may belong to a service that no longer holds this page's unlock.
import {useSyncExternalStore} from 'react';
import {brain, DISCONNECTED_EVENT} from '../bridge.js';
import {createStore} from '../store.js';

export const LOCK_DISCONNECTED_MESSAGE = '资料服务连接已断开，请重新连接以核对应用锁。';

const lockStore = createStore({state: null, error: null, disconnected: false});
let payloadArrived = false;

export function offerLockState(state) {
  if (!state || typeof state !== 'object') return;
  if (lockStore.get().disconnected) return;
  lockStore.set({state, error: null, disconnected: false});
}

export function startAppLock(win = window) {
  payloadArrived = false;
  lockStore.set({state: null, error: null, disconnected: false});
  const stop = brain.onAppLockChange((payload) => {
    payloadArrived = true;
    offerLockState(payload);
  });
  const onDisconnect = () =>
    lockStore.set({state: null, error: LOCK_DISCONNECTED_MESSAGE, disconnected: true});
  win.addEventListener(DISCONNECTED_EVENT, onDisconnect);
  brain.appLockState().then(
    (state) => {
      if (!payloadArrived) offerLockState(state);
    },
    (error) => {
      const held = lockStore.get();
      if (!held.state && !held.disconnected) lockStore.set({...held, error});
    },
  );
  return () => {
    stop();
    win.removeEventListener(DISCONNECTED_EVENT, onDisconnect);
  };
}

export function useAppLock() {
  return useSyncExternalStore(lockStore.subscribe, lockStore.get, lockStore.get);
}

// Seconds left before another attempt is allowed (0 when none), rounded up.
export function retrySeconds(retryAfter, now = Date.now()) {
  if (retryAfter === null || retryAfter === undefined || retryAfter === '') return 0;
  const at = typeof retryAfter === 'number' ? retryAfter : Date.parse(retryAfter);
  if (!Number.isFinite(at) || at <= now) return 0;
  return Math.ceil((at - now) / 1000);
}

// What a PIN field keeps of what was typed: digits only, at most four.
export function pinDigits(text) {
  return String(text ?? '').replace(/\D/g, '').slice(0, 4);
}
