// Every screen sits behind the app lock: until a state is known, and while it is locked, the
// lock screen stands in for them. While the lock is on and open, the app locks itself after
// the lock's idle minutes without input.
import {useEffect} from 'react';
import {useAppLock} from './appLock.js';
import {startIdleLock} from './idleLock.js';
import {LockScreen} from './LockScreen.jsx';

export function AppLockGate({children}) {
  const lock = useAppLock();
  const open = Boolean(lock.state && !lock.state.locked);
  const idleMinutes = open && lock.state.enabled ? Number(lock.state.idleMinutes) : 0;
  useEffect(() => startIdleLock(idleMinutes), [idleMinutes]);
  return open ? children : <LockScreen lock={lock} />;
}
