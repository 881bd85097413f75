// The service's job list, read every 600 ms while an import or export of this page runs, so
// the page can show how far it has come.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';

export const JOB_POLL_MS = 600;

// The latest job of a kind ("import" or "export") in a `brainJobs` answer.
export function latestJob(answer, kind) {
  const jobs = (answer?.jobs ?? []).filter((job) => job.kind === kind);
  if (jobs.length === 0) return null;
  return jobs.reduce((latest, job) => (String(job.startedAt ?? '') >= String(latest.startedAt ?? '') ? job : latest));
}

// While `kind` is set, asks for the job list every 600 ms (never two requests at once) and
// answers the latest job of that kind; null before the first answer.
export function useJobProgress(kind) {
  const [job, setJob] = useState(null);
  useEffect(() => {
    setJob(null);
    if (!kind) return undefined;
    let pending = false;
    let stopped = false;
    const timer = window.setInterval(async () => {
      if (pending) return;
      pending = true;
      try {
        const answer = await brain.brainJobs();
        if (!stopped) setJob(latestJob(answer, kind));
      } catch {
        // A missed reading is made up by the next one.
      } finally {
        pending = false;
      }
    }, JOB_POLL_MS);
    return () => {
      stopped = true;
      window.clearInterval(timer);
    };
  }, [kind]);
  return job;
}
