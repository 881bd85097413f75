// @vitest-environment jsdom
// The renderer in a DOM the sanitiser fully supports; the same check runs in the real engine in
// the end-to-end tests.
import {expect, test} from 'vitest';
import {isInert, isSafeAddress, renderMarkdown} from '../src/markdown.js';

const HOSTILE = [
  '<script>window.__hit = 1</script>',
  '<img src=x onerror="window.__hit = 1">',
  '<a href="javascript:window.__hit=1">raw link</a>',
  '[click](javascript:window.__hit=1)',
  '[entity](&#106;avascript:window.__hit=1)',
  '[spaced]( javascript:window.__hit=1 )',
  '![pixel](data:image/png;base64,iVBORw0KGgo=)',
  '[data](data:text/html,<script>window.__hit=1</script>)',
  '<iframe src="https://example.invalid"></iframe>',
  '<form action="/x"><button>go</button></form>',
  '<svg onload="window.__hit=1"></svg>',
  '<div style="background:url(javascript:1)" onclick="window.__hit=1">x</div>',
].join('\n\n');

function parsed(html) {
  const holder = document.createElement('template');
  holder.innerHTML = html;
  return holder.content;
}

test('a hostile document renders without scripts, handlers, navigation or data addresses', () => {
  const html = renderMarkdown(HOSTILE);
  const dom = parsed(html);
  expect(dom.querySelectorAll('script, iframe, form, svg, style, object, embed')).toHaveLength(0);
  for (const element of dom.querySelectorAll('*')) {
    for (const {name, value} of Array.from(element.attributes)) {
      expect(name.startsWith('on'), `${element.nodeName} ${name}`).toBe(false);
      expect(['href', 'style', 'srcset']).not.toContain(name);
      expect(value).not.toMatch(/^\s*(javascript|data):/i);
    }
  }
  // Raw HTML of the document is shown as text, never as markup.
  expect(dom.textContent).toContain('<script>window.__hit = 1</script>');
  expect(isInert(html)).toBe(true);
});

test('ordinary Markdown keeps its structure; links keep their address only as data', () => {
  const dom = parsed(renderMarkdown('# Title\n\n- one\n- two\n\n[next](notes/next.md#L12) and **bold** `code`'));
  expect(dom.querySelector('h1').textContent).toBe('Title');
  expect(dom.querySelectorAll('li')).toHaveLength(2);
  const link = dom.querySelector('a');
  expect(link.getAttribute('href')).toBeNull();
  expect(link.getAttribute('data-href')).toBe('notes/next.md#L12');
  expect(dom.querySelector('strong').textContent).toBe('bold');
});

test('a leading metadata block is left out only when asked', () => {
  const source = '---\nname: demo\n---\n\n# Demo\n';
  expect(parsed(renderMarkdown(source, {frontMatter: true})).querySelector('hr')).toBeNull();
  expect(parsed(renderMarkdown(source, {frontMatter: true})).querySelector('h1').textContent).toBe('Demo');
  expect(parsed(renderMarkdown(source)).querySelector('hr')).not.toBeNull();
});

test.each([
  ['https://example.com/x', true],
  ['mailto:a@b.c', true],
  ['notes/a.md', true],
  ['#L4', true],
  ['../up.md', true],
  ['javascript:alert(1)', false],
  [' JaVaScRiPt:alert(1)', false],
  ['data:text/html,x', false],
  ['vbscript:x', false],
  ['file:///etc/passwd', false],
  ['', false],
])('address %s is safe: %s', (address, safe) => {
  expect(isSafeAddress(address)).toBe(safe);
});

test('HTML that is not inert is refused by the check', () => {
  expect(isInert('<p onclick="x()">a</p>')).toBe(false);
  expect(isInert('<a href="https://x">a</a>')).toBe(false);
  expect(isInert('<img src="data:image/png;base64,AA">')).toBe(false);
  expect(isInert('<p><a data-href="x.md">a</a></p>')).toBe(true);
});
