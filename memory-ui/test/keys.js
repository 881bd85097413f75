// Key presses for the page tests, sent to the focused element as the engine sends them. The
// test's document does not move the focus by itself: a Tab that no handler took moves it to the
// next control in the page's order (Shift+Tab to the previous), as the engine would; and on a
// radio button the arrow keys and Space choose, as the engine's own radio buttons do.
import {act} from 'react';

const FOCUSABLE = 'button, input, select, textarea, summary, a[href], [tabindex]';

function isRadio(element) {
  return element?.tagName === 'INPUT' && element.type === 'radio' && element.name !== '';
}

function radioGroup(radio) {
  return Array.from(document.querySelectorAll('input[type="radio"]')).filter((other) => other.name === radio.name);
}

// A group of radio buttons is one stop: its checked one, or any while none is; never another of
// the group the focus is in.
function radioStop(radio, active) {
  if (radio === active) return true;
  if (isRadio(active) && active.name === radio.name) return false;
  return radio.checked || !radioGroup(radio).some((other) => other.checked);
}

function tabOrder(active) {
  return Array.from(document.querySelectorAll(FOCUSABLE)).filter(
    (element) =>
      element.tabIndex >= 0 &&
      !element.disabled &&
      element.type !== 'hidden' &&
      !element.closest('[hidden]') &&
      (!isRadio(element) || radioStop(element, active)),
  );
}

const RADIO_STEPS = Object.freeze({ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1, ' ': 0});

// The arrow keys choose and focus the next (or previous) radio button of the group; Space chooses
// the focused one. The tests go no further than a group's ends.
async function chooseRadio(radio, step) {
  const group = radioGroup(radio).filter((other) => !other.disabled);
  const next = group[group.indexOf(radio) + step];
  if (!next) return;
  await act(async () => {
    next.focus();
    if (!next.checked) next.click();
  });
}

// From an element outside the order (a heading that holds the focus), the engine goes on from
// its place in the page: to the first stop after it, or with Shift to the last before it.
function nextStop(order, active, shift) {
  let at = order.indexOf(active);
  if (at < 0 && active && active !== document.body) {
    const after = order.findIndex((element) => active.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
    at = (after < 0 ? order.length : after) - (shift ? 0 : 1);
  }
  if (shift) return at <= 0 ? order.length - 1 : at - 1;
  return (at + 1) % order.length;
}

// `key` as the event names it; {shift} holds Shift; {code} is the key's code when it differs
// from its name (WebKitGTK names Shift+Tab "Unidentified", its code "Tab").
export async function press(key, {shift = false, code = key} = {}) {
  const target = document.activeElement ?? document.body;
  const event = new KeyboardEvent('keydown', {key, code, shiftKey: shift, bubbles: true, cancelable: true});
  await act(async () => {
    target.dispatchEvent(event);
  });
  if (event.defaultPrevented) return;
  if (isRadio(target) && key in RADIO_STEPS) await chooseRadio(target, RADIO_STEPS[key]);
  if (code !== 'Tab') return;
  const order = tabOrder(document.activeElement);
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
