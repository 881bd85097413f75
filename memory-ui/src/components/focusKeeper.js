// A block of the page (a settings section, an editor) that holds the keyboard focus while its
// control cannot: the control was disabled as it works ("立即备份" while the backup runs) or went
// in a redraw. The block takes the focus meanwhile, in view and with its ring, instead of the
// page's body; once the control is enabled again the focus goes back to it, and once it is gone,
// to what took its place in the block. A block is given as
//   <section {...focusKeeper}>
// and takes the focus from the page only (tabindex -1), never by Tab. Never a <details>: this
// engine then leaves its summary out of the Tab order (the block's content holds the focus).
import {focusLost, isStop, placeNow, placeOf} from './focusPlace.js';

// A dialog drawn inside the block keeps and hands back its own focus (dialogFocus.js).
const DIALOG = '[role="dialog"]';

// The control each block holds the focus for, while it does.
const holdingFor = new WeakMap();

// The control the focus stands for: the focused one, or the one whose block holds it meanwhile.
export function focusedControl(active = document.activeElement) {
  return (active && holdingFor.get(active)) ?? active;
}

// A control that keeps its focus no longer: disabled (this engine takes the focus from it only at
// its next style update), hidden, or gone.
function cannotHold(control) {
  return !control.isConnected || control.disabled === true || control.closest('[hidden]') !== null;
}

// Watches `block` (a callback ref: answers the cleanup).
function keepFocusIn(block) {
  // The control of the block that had the focus last, and its place there.
  let held = null;
  const inDialog = (element) => {
    const dialog = element.closest(DIALOG);
    return dialog !== null && block.contains(dialog);
  };
  const owns = (element) => element !== block && block.contains(element) && !inDialog(element);
  const release = () => {
    holdingFor.delete(block);
  };
  const hold = () => {
    holdingFor.set(block, held.control);
    block.focus({preventScroll: true});
    block.scrollIntoView?.({block: 'nearest'});
  };

  const onFocusIn = (event) => {
    if (event.target === block) return;
    release();
    held = owns(event.target) ? {control: event.target, place: placeOf(event.target, {within: block, outside: inDialog})} : null;
  };
  // The focus went elsewhere by the user's move (or the page's, into a dialog); one that left
  // for nowhere from a control still able to hold it was taken by a click on the page's body,
  // unless the whole window lost it.
  const onFocusOut = (event) => {
    const to = event.relatedTarget;
    const moved = to ? to !== block && !owns(to) : !cannotHold(event.target) && document.hasFocus();
    if (!moved) return;
    release();
    held = null;
  };

  const follow = () => {
    if (!held) return;
    const active = document.activeElement;
    if (holdingFor.has(block)) {
      if (active !== block && !focusLost(active)) return;
      const back = isStop(held.control) ? held.control : held.control.isConnected ? null : placeNow(held.place);
      if (back) back.focus({preventScroll: true});
      else if (active !== block) hold();
      return;
    }
    if (!cannotHold(held.control) || (active !== held.control && !focusLost(active))) return;
    const instead = held.control.isConnected ? null : placeNow(held.place);
    if (instead) instead.focus({preventScroll: true});
    else hold();
  };

  const watch = new MutationObserver(follow);
  watch.observe(block, {childList: true, subtree: true, attributes: true, attributeFilter: ['disabled', 'hidden']});
  block.addEventListener('focusin', onFocusIn);
  block.addEventListener('focusout', onFocusOut);
  return () => {
    watch.disconnect();
    block.removeEventListener('focusin', onFocusIn);
    block.removeEventListener('focusout', onFocusOut);
    release();
  };
}

// The props that make an element such a block.
export const focusKeeper = Object.freeze({ref: keepFocusIn, tabIndex: -1, 'data-focus-keeper': ''});
