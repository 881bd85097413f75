// Stacked dialogs, for Escape, Tab and the back gesture. A key press reaches the window once,
// whichever dialog holds the focus (or none does), so the open dialogs are kept in the order they
// opened: only the top one is asked to close, and Tab goes round its controls alone. One that
// refuses to close (unsaved edits) stays on top, and the dialogs under it stay open with it.
//
// While a dialog is open it has an entry in the page's history, so the back gesture asks it to
// close; closing it otherwise takes its entry back out. A step back in history lands later (a
// task of its own), so one dialog that takes the place of another in the same moment takes over
// the closing one's entry instead of adding its own after a step back that is still on its way:
// that step would land on the closing dialog's entry and read as the back gesture on the new one.
// A dialog opened while such a step is on its way adds its entry once the step has landed.
import {useCallback, useEffect, useRef} from 'react';
import {isTabKey, keepTabInside} from './dialogFocus.js';

export const DIALOG_KEY = 'quorlMemoryDialog';

// The open dialogs in the order they opened: {id, close and element (refs), entry (its history
// state)}.
const layers = [];
// Dialogs closed whose entries are still in the history, until the step back that removes them.
const leaving = new Set();
// Whether a step back of ours is on its way, and the dialogs waiting for it to add their entries.
let stepping = false;
let waiting = [];
let listening = false;

function dialogsIn(state = window.history.state) {
  const held = state && state[DIALOG_KEY];
  return Array.isArray(held) ? held : [];
}

function onKey(event) {
  const top = layers.at(-1);
  if (!top) return;
  if (event.key === 'Escape') top.close.current();
  else if (isTabKey(event) && !event.defaultPrevented && top.element.current) keepTabInside(event, top.element.current);
}

function onPop() {
  if (stepping) {
    stepping = false;
    takeBackClosed();
    if (stepping) return;
    const ready = waiting;
    waiting = [];
    ready.forEach(addEntry);
    return;
  }
  // The back gesture: the entry it left is put back at once, and goes only when the top dialog
  // agrees to close, so a second back asks that dialog again instead of leaving the page.
  const shown = dialogsIn();
  const top = layers.at(-1);
  if (!top?.entry || shown.includes(top.id)) return;
  window.history.pushState(top.entry, '');
  top.close.current();
}

function listen() {
  if (listening) return;
  listening = true;
  window.addEventListener('keydown', onKey);
  window.addEventListener('popstate', onPop);
}

// How many of the newest dialog entries belong to dialogs that have closed.
function closedOnTop(shown) {
  let count = 0;
  while (count < shown.length && leaving.has(shown[shown.length - 1 - count])) count += 1;
  return count;
}

function addEntry(layer) {
  if (!layers.includes(layer)) return;
  const held = window.history.state || {};
  const shown = dialogsIn(held);
  layer.entry = {...held, [DIALOG_KEY]: [...shown, layer.id]};
  if (closedOnTop(shown) === 1) {
    leaving.delete(shown.at(-1));
    layer.entry[DIALOG_KEY] = [...shown.slice(0, -1), layer.id];
    window.history.replaceState(layer.entry, '');
  } else {
    window.history.pushState(layer.entry, '');
  }
}

function takeBackClosed() {
  if (stepping) return;
  const closed = closedOnTop(dialogsIn());
  leaving.clear();
  if (closed === 0) return;
  stepping = true;
  window.history.go(-closed);
}

function enter(layer) {
  layers.push(layer);
  listen();
  if (stepping || closedOnTop(dialogsIn()) > 1) waiting.push(layer);
  else addEntry(layer);
}

function leave(layer) {
  layers.splice(layers.indexOf(layer), 1);
  waiting = waiting.filter((held) => held !== layer);
  if (!dialogsIn().includes(layer.id)) return;
  leaving.add(layer.id);
  // Dialogs that open in the same commit run their effects after this one's cleanup: they get
  // the chance to take the entry over before it is stepped back out of.
  queueMicrotask(takeBackClosed);
}

// Registers an open dialog, whose element `element` (a ref) holds: Escape and the back gesture
// ask `onClose` when it is the top one, and Tab stays among its controls. Answers a function that
// tells whether it is the top one.
export function useDialogLayer(onClose, element) {
  const close = useRef(onClose);
  close.current = onClose;
  const layer = useRef(null);
  useEffect(() => {
    layer.current = {id: `${Date.now()}-${Math.random()}`, close, element, entry: null};
    enter(layer.current);
    return () => leave(layer.current);
  }, []);
  return useCallback(() => layer.current !== null && layers.at(-1) === layer.current, []);
}
