// Every screen sits behind the app lock: until a state is known, and while it is locked, the
// lock screen stands in for them. While the lock is on and open, the app locks itself after
// the lock's idle minutes without input. Once unlocked, the keyboard focus goes back to where it
// was when the lock came: the control that locked, or what stands in its place now, or else the
// page's heading.
import {useEffect, useLayoutEffect, useRef} from 'react';
import {focusAgain, noteControl} from '../components/focusAcrossRedraw.js';
import {focusedControl} from '../components/focusKeeper.js';
import {useAppLock} from './appLock.js';
import {startIdleLock} from './idleLock.js';
import {LockScreen} from './LockScreen.jsx';

export function AppLockGate({children}) {
  const lock = useAppLock();
  const left = useRef(null);
  const open = Boolean(lock.state && !lock.state.locked);
  const idleMinutes = open && lock.state.enabled ? Number(lock.state.idleMinutes) : 0;
  useEffect(() => startIdleLock(idleMinutes), [idleMinutes]);
  // The app opened locked: once unlocked, the focus goes to the page's heading.
  const locked = Boolean(lock.state?.locked);
  useEffect(() => {
    if (locked && !left.current) left.current = {note: null};
  }, [locked]);
  return open ? <FocusAcrossLock left={left}>{children}</FocusAcrossLock> : <LockScreen lock={lock} />;
}

// `left` holds, while the screens are away, what had the focus when they went. The screens' own
// elements are still on the page when this cleanup runs (before theirs), and a block holding the
// focus for its busy control ("立即锁定" disabled while it locks) stands for that control.
function FocusAcrossLock({left, children}) {
  useLayoutEffect(() => {
    const stop = left.current ? focusAgain(left.current.note, document.body) : () => {};
    left.current = null;
    return () => {
      stop();
      left.current = {note: noteControl(focusedControl(), document.body)};
    };
  }, [left]);
  return children;
}
