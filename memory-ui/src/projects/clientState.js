// The client's `state` as the projects page reads it: on open, every 15 seconds, whenever the
// window gains focus and on request. Only the newest request's answer counts.
import {useCallback, useEffect, useRef, useState} from 'react';
import {command} from '../bridge.js';

export const STATE_REFRESH_MS = 15000;

export function useClientState(win = window) {
  const [held, setHeld] = useState({state: null, error: null, version: 0});
  const sequence = useRef(0);

  const refresh = useCallback(async () => {
    const mine = ++sequence.current;
    try {
      const state = await command('state', {});
      if (mine === sequence.current) setHeld((old) => ({state, error: null, version: old.version + 1}));
    } catch (error) {
      if (mine === sequence.current) setHeld((old) => ({state: null, error, version: old.version + 1}));
    }
  }, []);

  useEffect(() => {
    refresh();
    const timer = win.setInterval(refresh, STATE_REFRESH_MS);
    win.addEventListener('focus', refresh);
    return () => {
      sequence.current += 1;
      win.clearInterval(timer);
      win.removeEventListener('focus', refresh);
    };
  }, [refresh, win]);

  return {...held, refresh};
}
