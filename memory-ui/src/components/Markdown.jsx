// Rendered Markdown. Links carry their address in data-href only, so following one is always
// this component's decision: `onLink(address)` gets it, and the window never navigates.
import {useMemo} from 'react';
import {renderMarkdown} from '../markdown.js';

// `frontMatter`: the source starts at the document's first line, so a leading metadata block is
// left out of the rendered text.
export function Markdown({source, onLink, className = '', frontMatter = false}) {
  const html = useMemo(() => renderMarkdown(source, {frontMatter}), [source, frontMatter]);
  const follow = (event) => {
    const link = event.target.closest && event.target.closest('[data-href]');
    if (!link) return;
    if (event.type === 'keydown' && event.key !== 'Enter') return;
    event.preventDefault();
    if (onLink) onLink(link.getAttribute('data-href'));
  };
  return (
    <div
      className={`markdown ${className}`}
      onClick={follow}
      onKeyDown={follow}
      // The one place that sets HTML: sanitised above, and checked to be inert.
      dangerouslySetInnerHTML={{__html: html}}
    />
  );
}
