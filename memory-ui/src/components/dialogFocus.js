// The keyboard focus of a modal dialog. It opens on its first field (or, without one, its first
// control); Tab and Shift+Tab go round its own controls; a control of it that goes or is
// disabled while it is open gives the focus back to the dialog; and once it closes, the focus
// goes back to the control that opened it, or to what now stands in that control's place.
import {useLayoutEffect, useRef, useState} from 'react';

const FOCUSABLE = 'button, input, select, textarea, summary, a[href], [tabindex]';

// Whether Tab would stop at `element`: enabled, shown (not in a hidden or folded block), not
// taken out of the order.
function isStop(element) {
  return (
    element.isConnected &&
    element.tabIndex >= 0 &&
    !element.disabled &&
    element.type !== 'hidden' &&
    !element.closest('[hidden]') &&
    element.getClientRects().length > 0
  );
}

function stopsIn(container) {
  return Array.from(container.querySelectorAll(FOCUSABLE)).filter(isStop);
}

// Whether no control holds the focus: it has fallen to the page itself.
function focusLost(active = document.activeElement) {
  return !active || !active.isConnected || active === document.body || active === document.documentElement;
}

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

// Where the control that opened a dialog stands: itself, the blocks around it (nearest first)
// and the page's controls before it (nearest first), so that the focus can come back to its
// place when it is gone.
function openerPlace(opener, dialog) {
  if (focusLost(opener) || dialog.contains(opener)) return null;
  const blocks = [];
  for (let block = opener.parentElement; block && block !== document.body; block = block.parentElement) blocks.push(block);
  const before = Array.from(document.querySelectorAll(FOCUSABLE))
    .filter((element) => !dialog.contains(element) && opener.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_PRECEDING)
    .reverse();
  return {opener, blocks, before};
}

// The opener when it can take the focus; else, in the nearest of its blocks still on the page,
// the control that now follows its nearest earlier neighbour still there (what took its place:
// the next row of a list whose row went), else that neighbour, else the block's first control.
function placeNow({opener, blocks, before}) {
  if (isStop(opener)) return opener;
  for (const block of blocks) {
    if (!block.isConnected) continue;
    const stops = stopsIn(block);
    if (stops.length === 0) continue;
    const previous = before.find((element) => element.isConnected && block.contains(element));
    if (!previous) return stops[0];
    const next = stops.find((element) => previous.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
    return next ?? (isStop(previous) ? previous : stops[0]);
  }
  return null;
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
  useLayoutEffect(() => {
    const element = dialog.current;
    const place = openerPlace(opener, element) ?? takeOverClosing();
    if (!element.contains(document.activeElement)) firstControl(element)?.focus({preventScroll: true});
    // A control that went or was disabled leaves the focus nowhere. A disabled one (a save under
    // way) gets it back once enabled again (the save refused); for one that went, the dialog's
    // first control takes it.
    const keep = new MutationObserver(() => {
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
  };
}
