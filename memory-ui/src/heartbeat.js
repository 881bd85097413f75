// Keeps the client's environment runs alive while this page is open: one `native_heartbeat`
// a second, never two at once. A page shown again from the page cache reloads, so it never
// runs on with a stopped heartbeat.
import {command} from './bridge.js';

export const HEARTBEAT_MS = 1000;

export function startHeartbeat(win = window) {
  let pending = false;
  const tick = () => {
    if (pending) return;
    pending = true;
    command('native_heartbeat', {})
      .catch(() => {})
      .finally(() => {
        pending = false;
      });
  };
  const timer = win.setInterval(tick, HEARTBEAT_MS);
  const onHide = () => win.clearInterval(timer);
  const onShow = (event) => {
    if (event.persisted) win.location.reload();
  };
  win.addEventListener('pagehide', onHide);
  win.addEventListener('pageshow', onShow);
  return () => {
    onHide();
    win.removeEventListener('pagehide', onHide);
    win.removeEventListener('pageshow', onShow);
  };
}
