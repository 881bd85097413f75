// Drives the page-API round-trip benchmark from inside the page: asks the native side for the
// plan, runs each phase of trivial calls while timing it with the page's own clock, and hands
// the elapsed times back with one last call. The native side records when each call arrives,
// which gives the per-call round trips; this page gives the sustained rates.
(async () => {
  'use strict';

  const api = window.__QUORL__;

  const elapsedMs = async (work) => {
    const start = performance.now();
    await work();
    return performance.now() - start;
  };

  // One call at a time: each call starts when the previous one has answered.
  const oneAtATime = (command, calls) => elapsedMs(async () => {
    for (let i = 0; i < calls; i += 1) await api.invoke(command);
  });

  // `inFlight` calls outstanding at every moment until `calls` have been made.
  const overlapping = (command, calls, inFlight) => elapsedMs(async () => {
    let started = 0;
    const lane = async () => {
      while (started < calls) {
        started += 1;
        await api.invoke(command);
      }
    };
    await Promise.all(Array.from({length: inFlight}, lane));
  });

  try {
    const plan = await api.invoke('bench_plan');
    const elapsed = {};
    for (const phase of plan.phases) {
      await api.invoke('bench_phase', {name: phase.name});
      elapsed[phase.name] = phase.inFlight > 1 ?
          await overlapping(phase.command, phase.calls, phase.inFlight) :
          await oneAtATime(phase.command, phase.calls);
    }
    await api.invoke('bench_report', {elapsedMs: elapsed, error: null});
  } catch (failure) {
    await api.invoke('bench_report', {elapsedMs: {}, error: String(failure)});
  }
})();
