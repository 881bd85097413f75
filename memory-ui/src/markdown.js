// The one way documents become HTML. Documents come from agents and from disk, and this page
// can call every client command, so: raw HTML in a document is shown as text, the result is
// sanitised (no scripts, no event attributes, no script or data URLs, no forms or frames), and
// links lose their address attribute so that nothing in a document can navigate the window;
// the reader follows a link only through its own handler (see `Markdown`).
import DOMPurify from 'dompurify';
import {Marked} from 'marked';

const ESCAPES = {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'};
const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (character) => ESCAPES[character]);

const marked = new Marked({
  gfm: true,
  breaks: false,
  async: false,
  renderer: {
    html(token) {
      return escapeHtml(token.text ?? token.raw ?? '');
    },
  },
});

// Addresses a document may point at: the web and mail, and paths inside the library (relative,
// or a fragment). Every other scheme (javascript:, data:, file:, vbscript:, …) is dropped.
const SAFE_ADDRESS = /^(?:(?:https?|mailto):|[^a-z]|[a-z0-9+.-]+(?:[^a-z0-9+.:-]|$))/i;

export function isSafeAddress(address) {
  const text = String(address ?? '').trim();
  if (text === '') return false;
  if (/^[\s\u0000-\u001f]*(?:javascript|data|vbscript|file|blob)\s*:/i.test(text)) return false;
  return SAFE_ADDRESS.test(text);
}

let purifier = null;

function getPurifier() {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  purifier.addHook('afterSanitizeAttributes', (node) => {
    if (node.nodeName === 'A') {
      const href = node.getAttribute('href');
      node.removeAttribute('href');
      node.removeAttribute('target');
      if (href !== null && isSafeAddress(href)) {
        node.setAttribute('data-href', href);
        node.setAttribute('role', 'link');
        node.setAttribute('tabindex', '0');
      }
    }
    if (node.nodeName === 'IMG') {
      const src = node.getAttribute('src');
      if (src === null || !isSafeAddress(src)) node.removeAttribute('src');
      node.removeAttribute('srcset');
    }
  });
  return purifier;
}

const PURIFY_OPTIONS = {
  USE_PROFILES: {html: true},
  FORBID_TAGS: ['style', 'form', 'iframe', 'frame', 'object', 'embed', 'link', 'meta', 'base', 'button', 'textarea', 'select'],
  FORBID_ATTR: ['style', 'srcset', 'formaction', 'action', 'ping'],
  ALLOW_DATA_ATTR: false,
  ALLOWED_URI_REGEXP: SAFE_ADDRESS,
};

const FORBIDDEN_TAGS = new Set([
  'SCRIPT', 'STYLE', 'IFRAME', 'FRAME', 'OBJECT', 'EMBED', 'FORM', 'LINK', 'META', 'BASE', 'SVG', 'MATH',
]);

// Whether sanitised HTML really is inert. A sanitiser that cannot work in the engine at hand
// may hand its input back; then the document is shown as plain text instead.
export function isInert(html) {
  const holder = document.createElement('template');
  holder.innerHTML = html;
  for (const element of holder.content.querySelectorAll('*')) {
    if (FORBIDDEN_TAGS.has(element.nodeName.toUpperCase())) return false;
    for (const {name} of Array.from(element.attributes)) {
      const lower = name.toLowerCase();
      if (lower.startsWith('on') || lower === 'href' || lower === 'style' || lower === 'srcset') return false;
    }
    if (element.hasAttribute('src') && !isSafeAddress(element.getAttribute('src'))) return false;
  }
  return true;
}

// A document's leading metadata block ("---" lines around "key: value" lines) is not part of
// what it says; the source view still shows it.
export function withoutFrontMatter(text) {
  const match = /^---\r?\n[\s\S]*?\r?\n---[ \t]*(?:\r?\n|$)/.exec(text);
  return match ? text.slice(match[0].length) : text;
}

// Markdown text → sanitised HTML text.
export function renderMarkdown(source, {frontMatter = false} = {}) {
  const raw = String(source ?? '');
  const text = frontMatter ? withoutFrontMatter(raw) : raw;
  const html = getPurifier().sanitize(marked.parse(text), PURIFY_OPTIONS);
  if (isInert(html)) return html;
  return `<pre class="markdown-fallback">${escapeHtml(text)}</pre>`;
}
