// The status line at the bottom; it opens the activity page.
import {statusText, tr} from '../i18n.js';
import {navigate} from '../router.js';
import {useSnapshot} from '../snapshot.js';

export function StatusBar() {
  const {snapshot} = useSnapshot();
  const latest = (snapshot?.logs ?? []).reduce(
    (newest, entry) => (!newest || String(entry.time) > String(newest.time) ? entry : newest),
    null,
  );
  let text = tr('本地工作区就绪');
  if (snapshot?.running) text = statusText(snapshot.progress?.message ?? '', 'Processing');
  else if (latest) text = statusText(latest.message, 'Status updated');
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
