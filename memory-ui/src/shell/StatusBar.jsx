// The status line at the bottom; it opens the activity page.
import {lineText, statusText, tr} from '../i18n.js';
import {navigate} from '../router.js';
import {useSnapshot} from '../snapshot.js';

export function StatusBar() {
  const {snapshot} = useSnapshot();
  const latest = (snapshot?.logs ?? []).reduce(
    (newest, entry) => (!newest || String(entry.time) > String(newest.time) ? entry : newest),
    null,
  );
  let text = tr('本地工作区就绪');
  // A line the English table does not know is shown as the service wrote it: the user still
  // reads what happened, and an error line stays red.
  if (snapshot?.running) {
    const message = snapshot.progress?.message ?? '';
    text = statusText(message, message || 'Processing');
  } else if (latest) text = lineText(latest.message);
  return (
    <button
      type="button"
      className={latest?.level === 'error' && !snapshot?.running ? 'quorl-statusbar is-error' : 'quorl-statusbar'}
      onClick={() => navigate('settings', {sub: 'activity'})}
    >
      <span>{text}</span>
      <span className="quorl-statusbar-link">{tr('传输记录')}</span>
    </button>
  );
}
