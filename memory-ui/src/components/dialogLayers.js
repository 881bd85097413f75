// Escape for stacked dialogs. A key press reaches the window once, whichever dialog holds the
// focus (or none does), so the open dialogs are kept in the order they opened and only the top
// one is asked to close. One that refuses (unsaved edits) stays on top, and the dialogs under it
// stay open with it.
import {useEffect, useRef} from 'react';

const layers = [];

function onKey(event) {
  if (event.key === 'Escape') layers.at(-1)?.current();
}

export function useEscapeCloses(onClose) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (layers.length === 0) window.addEventListener('keydown', onKey);
    layers.push(close);
    return () => {
      layers.splice(layers.indexOf(close), 1);
      if (layers.length === 0) window.removeEventListener('keydown', onKey);
    };
  }, []);
}
