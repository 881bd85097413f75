// Key presses for the page tests, sent to the focused element as the engine sends them. The
// test's document does not move the focus by itself: a Tab that no handler took moves it to the
// next control in the page's order (Shift+Tab to the previous), as the engine would.
import {act} from 'react';

const FOCUSABLE = 'button, input, select, textarea, summary, a[href], [tabindex]';

function tabOrder() {
  return Array.from(document.querySelectorAll(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.disabled && element.type !== 'hidden' && !element.closest('[hidden]'),
  );
}

// From an element out of the order (a block that holds the focus, or the page's body), the
// next stop after it in the page (Shift: before it), as from a stop the next one.
function nextStop(order, active, shift) {
  const at = order.indexOf(active);
  if (at < 0 && active) {
    const after = order.findIndex((element) => active.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
    if (!shift) return Math.max(after, 0);
    const before = (after < 0 ? order.length : after) - 1;
    return before >= 0 && !active.contains(order[before]) ? before : order.length - 1;
  }
  return shift ? (at <= 0 ? order.length - 1 : at - 1) : (at + 1) % order.length;
}

// `key` as the event names it; {shift} holds Shift; {code} is the key's code when it differs
// from its name (WebKitGTK names Shift+Tab "Unidentified", its code "Tab").
export async function press(key, {shift = false, code = key} = {}) {
  const target = document.activeElement ?? document.body;
  const event = new KeyboardEvent('keydown', {key, code, shiftKey: shift, bubbles: true, cancelable: true});
  await act(async () => {
    target.dispatchEvent(event);
  });
  if (code !== 'Tab' || event.defaultPrevented) return;
  const order = tabOrder();
  await act(async () => order[nextStop(order, document.activeElement, shift)]?.focus());
}

// Presses Tab `times` times; answers the focused element after each press.
export async function tabs(times, options) {
  const stops = [];
  for (let count = 0; count < times; count += 1) {
    await press('Tab', options);
    stops.push(document.activeElement);
  }
  return stops;
}

// The engine takes the focus from a focused control once it is disabled (at its next style
// update), leaving it on the page's body; the test's document would keep it there. Answers the
// function that stops doing so. Start it after the page is drawn: the page's own watchers, made
// earlier, see a change first, as they see it before the engine's next style update.
export function engineDropsDisabledFocus() {
  const watch = new MutationObserver(() => {
    const control = document.activeElement;
    if (!control?.disabled) return;
    // The test's document blurs no disabled control: enabled for the blur alone.
    control.disabled = false;
    control.blur();
    control.disabled = true;
  });
  watch.observe(document.body, {subtree: true, attributes: true, attributeFilter: ['disabled']});
  return () => watch.disconnect();
}
