// The keyboard focus across a drawing that replaces the page's elements (the app lock stands in
// for the whole page, then gives it back drawn anew): the focused control is noted by what it is
// and says, with its nearest earlier neighbours, and found again in the new drawing; else the
// control now in its place, else the page's heading. A control drawn only later (its data read
// anew) takes the focus once it comes, while the focus stays where it was put meanwhile.
import {FOCUSABLE, focusLost, isStop, stopsIn} from './focusPlace.js';

// Neighbours noted, nearest first, for a control not found again.
const NEIGHBOURS = 3;

function nameOf(element) {
  const label = element.getAttribute('aria-label') ?? element.closest('label')?.textContent ?? element.textContent;
  return String(label ?? '').trim();
}

// The controls of `within` of that kind and name, in the page's order.
export function alikeControls({kind, name}, within) {
  return Array.from(within.querySelectorAll(FOCUSABLE)).filter((other) => other.tagName === kind && nameOf(other) === name);
}

// A control as a later drawing can find it again: its kind, its name and its place among the
// controls of `within` alike ("查看" of the second library).
export function describeControl(element, within) {
  const described = {kind: element.tagName, name: nameOf(element)};
  return {...described, place: alikeControls(described, within).indexOf(element)};
}

function find(described, within) {
  const alike = alikeControls(described, within);
  return alike[described.place] ?? alike.at(-1) ?? null;
}

// Unfolds the folded blocks around `control` up to `within` (but the one it is the summary of).
export function unfoldAround(control, within) {
  for (let block = control.parentElement; block && block !== within; block = block.parentElement) {
    if (block.tagName === 'DETAILS' && !block.open && block.querySelector(':scope > summary') !== control) block.open = true;
  }
}

// What `control` (within `within`) is, for a later drawing to find it again; null for none.
export function noteControl(control, within) {
  if (!control || focusLost(control) || !within.contains(control) || control === within) return null;
  const before = stopsIn(within)
    .filter((element) => control.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_PRECEDING)
    .reverse()
    .slice(0, NEIGHBOURS);
  return {control: describeControl(control, within), neighbours: before.map((element) => describeControl(element, within))};
}

// The page's heading, made able to take the focus from the page (never by Tab).
export function pageHeading(within) {
  const heading = within.querySelector('main h1') ?? within.querySelector('h1');
  if (heading && !heading.hasAttribute('tabindex')) heading.tabIndex = -1;
  return heading;
}

// In the new drawing, the control that follows the noted control's nearest neighbour found (what
// took its place), or that neighbour.
function foundAgain(note, within) {
  for (const neighbour of note.neighbours) {
    const found = find(neighbour, within);
    if (!found || !isStop(found)) continue;
    const next = stopsIn(within).find((element) => found.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
    return next ?? found;
  }
  return null;
}

// The noted control as drawn anew, with the folded blocks around it unfolded (they were open
// when the control had the focus); null while it is not there or disabled.
function controlAgain(note, within) {
  const control = find(note.control, within);
  if (!control || control.disabled) return null;
  unfoldAround(control, within);
  return isStop(control) ? control : null;
}

// Gives the focus to the noted control as drawn anew in `within`, or what took its place, or the
// page's heading; a control drawn later takes it from there while the user has not moved it.
// Answers the cleanup.
export function focusAgain(note, within) {
  if (!focusLost()) return () => {};
  const control = note && controlAgain(note, within);
  if (control) {
    control.focus();
    return () => {};
  }
  const meanwhile = (note && foundAgain(note, within)) ?? pageHeading(within);
  meanwhile?.focus();
  if (!note) return () => {};
  const watch = new MutationObserver(() => {
    const active = document.activeElement;
    if (active !== meanwhile && !focusLost(active)) return watch.disconnect();
    const later = controlAgain(note, within);
    if (!later) return;
    watch.disconnect();
    later.focus();
  });
  watch.observe(within, {childList: true, subtree: true, attributes: true, attributeFilter: ['disabled', 'hidden']});
  return () => watch.disconnect();
}
