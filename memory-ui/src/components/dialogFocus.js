// The keyboard focus of a modal dialog. It opens on its first field (or, without one, its first
// control, whose place the first control of content read later takes); Tab and Shift+Tab go
// round its own controls; a control of it that goes or is disabled while it is open gives the
// focus back to the dialog; and once it closes, the focus goes back to the control that opened
// it, or to what now stands in that control's place.
import {useLayoutEffect, useRef, useState} from 'react';
import {focusLost, isStop, placeNow, placeOf, stopsIn} from './focusPlace.js';

// A field the user can type in or choose from; a read-only one (a chosen folder's path) is not.
function isField(element) {
  if (element.tagName === 'SELECT' || element.tagName === 'TEXTAREA') return !element.readOnly;
  return element.tagName === 'INPUT' && !element.readOnly;
}

// The dialog's first field; in a dialog without one, its first control other than the × (which
// closes it), else the ×.
function firstControl(dialog) {
  const stops = stopsIn(dialog);
  const close = dialog.querySelector('.dialog-head .close');
  return stops.find(isField) ?? stops.find((element) => element !== close) ?? stops[0] ?? null;
}

// WebKitGTK reports Shift+Tab (ISO_Left_Tab) with the key "Unidentified"; its code stays "Tab".
export function isTabKey(event) {
  return (event.key === 'Tab' || event.code === 'Tab') && !event.altKey && !event.ctrlKey && !event.metaKey;
}

// Tab from the dialog's last control goes to its first, Shift+Tab from its first to its last;
// from anywhere outside it (the focus fell to the page), into it at that end.
export function keepTabInside(event, dialog) {
  const stops = stopsIn(dialog);
  if (stops.length === 0) return;
  const active = document.activeElement;
  const first = stops[0];
  const last = stops[stops.length - 1];
  const outside = !dialog.contains(active);
  if (!outside && active !== (event.shiftKey ? first : last)) return;
  event.preventDefault();
  (event.shiftKey ? last : first).focus();
}

// Where the control that opened a dialog stands (see placeOf), so that the focus can come back
// to its place when it is gone.
function openerPlace(opener, dialog) {
  if (focusLost(opener) || dialog.contains(opener)) return null;
  return placeOf(opener, {outside: (element) => dialog.contains(element)});
}

// The places of dialogs that have just closed, until the focus has been given back to them (in
// the order they closed: a dialog before the one opened from it). A dialog that opens in the
// same moment in the stead of one (its opener went with the closing dialog) takes that place
// over as its own.
const closing = new Set();

function giveBack(place) {
  closing.add(place);
  queueMicrotask(() => {
    if (closing.delete(place) && focusLost()) placeNow(place)?.focus();
  });
}

function takeOverClosing() {
  const [place] = closing;
  closing.delete(place);
  return place ?? null;
}

// The focus of the dialog whose element `dialog` holds, while `isTop()` says whether it is the
// top dialog. Answers the handler of its focus events.
export function useDialogFocus(dialog, isTop) {
  // The opener is read as the dialog is drawn: by the time its effects run, a field of the
  // dialog with autoFocus has taken the focus already.
  const [opener] = useState(() => document.activeElement);
  const last = useRef(null);
  // The control the dialog put the focus on while its content was still to come (a list read
  // after the dialog is drawn): the × or a button, not a field the user may type in already.
  const placed = useRef(null);
  useLayoutEffect(() => {
    const element = dialog.current;
    const place = openerPlace(opener, element) ?? takeOverClosing();
    if (!element.contains(document.activeElement)) {
      const first = firstControl(element);
      first?.focus({preventScroll: true});
      if (first && !isField(first)) placed.current = first;
    }
    // Once the content comes, its first control takes the focus from the one placed meanwhile,
    // unless the user has moved it. A control that went or was disabled leaves the focus
    // nowhere. A disabled one (a save under way) gets it back once enabled again (the save
    // refused); for one that went, the dialog's first control takes it.
    const keep = new MutationObserver(() => {
      if (isTop() && placed.current && document.activeElement === placed.current) {
        const first = firstControl(element);
        if (first && first !== placed.current) {
          placed.current = null;
          first.focus({preventScroll: true});
        }
        return;
      }
      if (!isTop() || !focusLost()) return;
      const held = last.current;
      if (held && element.contains(held) && held.disabled) return;
      (held && element.contains(held) && isStop(held) ? held : firstControl(element))?.focus({preventScroll: true});
    });
    keep.observe(element, {childList: true, subtree: true, attributes: true, attributeFilter: ['disabled', 'hidden']});
    return () => {
      keep.disconnect();
      if (place) giveBack(place);
    };
  }, []);
  return (event) => {
    last.current = event.target;
    if (event.target !== placed.current) placed.current = null;
  };
}
