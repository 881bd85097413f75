// Put first into the vault page's head for the start-to-first-script benchmark: the moment this
// runs is the moment measured. In the client it says so through the page API; in a browser that
// shows the same page over loopback HTTP it asks for an image that the benchmark's server
// answers (the page's policy allows images of its own origin, not fetches).
(() => {
  'use strict';
  if (window.__QUORL__) {
    window.__QUORL__.invoke('bench_first_script');
  } else {
    new Image().src = '/bench-first-script-ran';
  }
})();
