// A failed read of the snapshot or of the workspace state becomes the page's error line, which
// the user can close; each failure is shown once.
import {useEffect} from 'react';
import {useNotices} from '../notices.jsx';
import {useSnapshot, useWorkspaceState} from '../snapshot.js';

export function ReadFailures() {
  const {fail} = useNotices();
  const {error: snapshotError} = useSnapshot();
  const {error: workspaceError} = useWorkspaceState();
  useEffect(() => {
    if (snapshotError) fail(snapshotError);
  }, [snapshotError, fail]);
  useEffect(() => {
    if (workspaceError) fail(workspaceError);
  }, [workspaceError, fail]);
  return null;
}
