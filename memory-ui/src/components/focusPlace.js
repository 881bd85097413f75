// Where a control stands on the page, so that the focus can come back to its place once it is
// gone: the dialogs' hand-back and the blocks that keep the focus (focusKeeper.js) read it alike.

export const FOCUSABLE = 'button, input, select, textarea, summary, a[href], [tabindex]';

// Whether Tab would stop at `element`: enabled, shown (not in a hidden or folded block), not
// taken out of the order.
export function isStop(element) {
  return (
    element.isConnected &&
    element.tabIndex >= 0 &&
    !element.disabled &&
    element.type !== 'hidden' &&
    !element.closest('[hidden]') &&
    element.getClientRects().length > 0
  );
}

export function stopsIn(container) {
  return Array.from(container.querySelectorAll(FOCUSABLE)).filter(isStop);
}

// Whether no control holds the focus: it has fallen to the page itself.
export function focusLost(active = document.activeElement) {
  return !active || !active.isConnected || active === document.body || active === document.documentElement;
}

// The place of `control`: itself, the blocks around it (nearest first, up to `within` but never
// the page's body) and the controls of `within` before it (nearest first) but those `outside`
// answers for.
export function placeOf(control, {within = document.body, outside = () => false} = {}) {
  const blocks = [];
  for (let block = control.parentElement; block && block !== document.body && within.contains(block); block = block.parentElement) {
    blocks.push(block);
    if (block === within) break;
  }
  const before = Array.from(within.querySelectorAll(FOCUSABLE))
    .filter((element) => !outside(element) && control.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_PRECEDING)
    .reverse();
  return {control, blocks, before};
}

// The control when it can take the focus; else, in the nearest of its blocks still on the page,
// the control that now follows its nearest earlier neighbour still there (what took its place:
// the next row of a list whose row went), else that neighbour, else the block's first control.
export function placeNow({control, blocks, before}) {
  if (isStop(control)) return control;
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
