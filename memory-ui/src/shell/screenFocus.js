// Where the keyboard focus goes when another screen is shown. The control that moved there has
// usually gone with the screen it stood on, which would leave the focus on the page's body and
// start the next Tab in the sidebar. So the new screen's heading (an <h1> that takes the focus
// from the page only, tabIndex -1) takes it; and going back to a screen left earlier gives the
// focus to the control that left it (the link that opened the sub-page), found again in the
// screen drawn anew. Changes within a screen (the memory tabs, a folder of the files) leave the
// focus alone.
import {useEffect, useLayoutEffect, useRef} from 'react';
import {alikeControls, describeControl, unfoldAround} from '../components/focusAcrossRedraw.js';
import {beforeRouteChange} from '../router.js';

const SCREEN = '.quorl-content';
const HEADING = 'h1[tabindex="-1"]';

// A screen is a page, and on the settings page each of its sub-pages.
export function screenOf(route) {
  return route.page === 'settings' ? `settings/${route.sub ?? ''}` : route.page;
}

// A control of the screen as it can be found again once the screen is drawn anew. Null for the
// focus outside the screen (the sidebar, the top bar), which stays.
function describe(control, screen) {
  if (!screen || !control || control === screen || !screen.contains(control)) return null;
  return describeControl(control, screen);
}

function findAgain(described, screen) {
  if (!described) return null;
  const control = alikeControls(described, screen)[described.place];
  return control && !control.disabled ? control : null;
}

// Places the focus for the screens drawn beside the caller, which is drawn with every screen
// and is given the route shown.
export function useScreenFocus(route) {
  const screen = screenOf(route);
  // The screens left on the way here, oldest first, each with the control that left it.
  const trail = useRef([]);
  // The screen shown last and, once the route is to change, the control that leaves it.
  const shown = useRef({screen, leaving: null});

  useEffect(
    () =>
      beforeRouteChange((from, to) => {
        if (screenOf(from) === screenOf(to) || shown.current.leaving) return;
        shown.current.leaving = {control: describe(document.activeElement, document.querySelector(SCREEN))};
      }),
    [],
  );

  useLayoutEffect(() => {
    const {screen: before, leaving} = shown.current;
    shown.current = {screen, leaving: null};
    if (before === screen) return;
    const area = document.querySelector(SCREEN);
    if (!area) return;
    const back = trail.current.findLastIndex((left) => left.screen === screen);
    let target = null;
    if (back >= 0) {
      target = findAgain(trail.current[back].control, area);
      trail.current.length = back;
    } else {
      trail.current.push({screen: before, control: leaving?.control ?? null});
    }
    if (target) unfoldAround(target, area);
    (target ?? area.querySelector(HEADING))?.focus();
  });
}
