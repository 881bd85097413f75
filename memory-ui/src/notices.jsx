// The page-level lines: one error line the user closes, and one notice line for a completed
// action that goes away after 7 seconds.
import {createContext, useCallback, useContext, useEffect, useMemo, useState} from 'react';
import {errorText, tr} from './i18n.js';

export const NOTICE_MS = 7000;
const NoticeContext = createContext(null);

export function NoticeProvider({children}) {
  const [error, setError] = useState(null);
  const [notice, setNotice] = useState(null);

  useEffect(() => {
    if (!notice) return undefined;
    const timer = window.setTimeout(() => setNotice(null), NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [notice]);

  const notify = useCallback((text) => setNotice({text, at: Date.now()}), []);
  const fail = useCallback((failure) => setError({failure}), []);
  const clearError = useCallback(() => setError(null), []);
  const value = useMemo(
    () => ({error, notice, notify, fail, clearError}),
    [error, notice, notify, fail, clearError],
  );
  return <NoticeContext.Provider value={value}>{children}</NoticeContext.Provider>;
}

// {notify(text), fail(error), clearError()} for any screen.
export function useNotices() {
  return useContext(NoticeContext);
}

export function NoticeLines() {
  const {error, notice, clearError} = useNotices();
  return (
    <>
      {error && (
        <div className="message error page-error" role="alert">
          <span>{errorText(error.failure)}</span>
          <button type="button" className="link" onClick={clearError} aria-label={tr('关闭')}>
            ×
          </button>
        </div>
      )}
      {notice && (
        <div className="message notice page-notice" role="status">
          {notice.text}
        </div>
      )}
    </>
  );
}
