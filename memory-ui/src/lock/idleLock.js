// Locks the app after the lock's idle minutes without any input on this page.
import {brain} from '../bridge.js';

const INPUT_EVENTS = ['pointerdown', 'pointermove', 'keydown', 'wheel', 'touchstart'];

export function startIdleLock(idleMinutes, win = window) {
  if (!(idleMinutes > 0)) return () => {};
  let timer = 0;
  const arm = () => {
    win.clearTimeout(timer);
    timer = win.setTimeout(() => brain.lockApp().catch(() => {}), idleMinutes * 60 * 1000);
  };
  for (const name of INPUT_EVENTS) win.addEventListener(name, arm, {passive: true});
  arm();
  return () => {
    win.clearTimeout(timer);
    for (const name of INPUT_EVENTS) win.removeEventListener(name, arm);
  };
}
