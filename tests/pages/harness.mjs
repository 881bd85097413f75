// Page-logic tests: the real pages of frontend/ in headless Chromium, with a scripted page API
// in place of the native side and, where a test asks for it, a fake clock.
//
// Adding a test file: create tests/pages/<name>.test.mjs (workspace pages: workspace-*.test.mjs).
// CMake registers every *.test.mjs of this folder as its own CTest test (re-run cmake, or
// scripts/build, after adding one); run one alone with
//   cd tests/pages && node --test workspace-home.test.mjs
// A file looks like this:
//
//   import { test } from 'node:test';
//   import assert from 'node:assert/strict';
//   import { usePages } from './harness.mjs';
//
//   const pages = usePages();   // one browser for the file, a fresh profile for every page
//
//   test('the sidebar lists the sections', async () => {
//     const page = await pages.open('index.html', {
//       commands: { state: () => clientState, native_heartbeat: () => null },
//       storage: { 'quorl.language': 'en' },
//     });
//     await page.locator('#nav button').first().click();
//     assert.deepEqual(page.callsOf('state'), [{}]);
//   });
//
// `pages.open(address, options)` answers a Playwright Page with these additions:
//   page.calls                every invoke as {name, args}, in order; page.callsOf(name) -> args[]
//   page.command(name, fn)    (re)scripts a command: fn(args) returns the value, or a promise of
//                             it; a throw (string or Error) rejects with that message text, as
//                             the native side rejects. A command without a script rejects with
//                             "Command <name> not found".
//   page.fire(event, payload) calls the handlers the page registered with listen(event, ...)
//   page.dialogs              the texts of alert/confirm/prompt; page.answerDialogs(true|false)
//   page.errors               uncaught page errors and console errors; page.expectNoErrors()
//   page.clock                Playwright's clock (installed when options.clock is set)
// `pages.open(null, {scripts: ['language.js', 'i18n.js']})` opens an empty page of the origin
// and loads just those scripts, in order, for testing them on their own.
// Options: commands, storage (local-storage pairs set before the page's scripts run),
//   languages (the navigator's preferred languages, e.g. ['fr-FR', 'en']; [] for an empty
//   list), clock (true, or a start time in ms since the epoch), context (share a browser
//   context, and so storage and IndexedDB, with another page: pass the first page's
//   page.context()), viewport ({width, height}), withoutScripts (scripts of the page served
//   empty, e.g. ['app.js'] to see index.html's frame without the workspace script).
// Helpers: deferred() -> {promise, resolve, reject}, to hold a command's answer until the test
// lets it go; pages.origin is the address the pages are served from.
//
// The pages are laid out exactly as the client serves them (the build's own stage-pages.cmake
// joins frontend/workspace/*.js into app.js and frontend/styles/*.css into app.css) and served
// from 127.0.0.1 with the client's content-security policy, so an inline script fails here as
// it would in the client.
import { after, before } from 'node:test';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const projectRoot = resolve(here, '..', '..');

const POLICY = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
  "script-src 'self'";
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};
// An empty page of the origin, where the test's stored values are written before the page opens.
const SEED_PAGE = '/__quorl-test-seed';
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

export function deferred() {
  let resolveIt;
  let rejectIt;
  const promise = new Promise((yes, no) => { resolveIt = yes; rejectIt = no; });
  return { promise, resolve: resolveIt, reject: rejectIt };
}

// The pages as served, in a fresh temporary folder.
function stagePages() {
  const folder = mkdtempSync(join(tmpdir(), 'quorl-pages-'));
  execFileSync(process.env.QUORL_CMAKE || 'cmake', [
    '-D', `SOURCE=${join(projectRoot, 'frontend')}`, '-D', `OUTPUT=${folder}`,
    '-P', join(projectRoot, 'src', 'app', 'stage-pages.cmake')], { stdio: 'inherit' });
  return folder;
}

// Serves `folder` on a free loopback port; unknown paths answer 404.
async function serve(folder) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (path === '/favicon.ico') {
      response.writeHead(204).end();
      return;
    }
    if (path === SEED_PAGE) {
      response.writeHead(200, { 'Content-Type': 'text/html', 'Content-Security-Policy': POLICY })
        .end('<!DOCTYPE html><title>seed</title>');
      return;
    }
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    let found = false;
    try { found = file.startsWith(folder + sep) && statSync(file).isFile(); } catch { /* absent */ }
    if (!found) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Content-Security-Policy': POLICY,
      'Cache-Control': 'no-store',
    }).end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return server;
}

// Runs in the page before its own scripts: the page-API object, the navigator's languages and
// the stored values the test asked for.
function pageSetup({ languages }) {
  if (languages) {
    Object.defineProperty(Navigator.prototype, 'languages', { get: () => [...languages] });
    Object.defineProperty(Navigator.prototype, 'language', { get: () => languages[0] });
  }
  // As the client's page API: the handler gets the payload itself; listen answers the function
  // that removes that one registration.
  const handlers = new Map();
  window.__quorlTestEmit = (event, payload) => {
    for (const handler of [...(handlers.get(event) || [])]) {
      try {
        handler(payload);
      } catch (failure) {
        console.error(failure);
      }
    }
  };
  const api = {};
  Object.defineProperties(api, {
    invoke: {
      enumerable: true,
      value: async (name, args) => {
        const answer = await window.__quorlTestInvoke(String(name), args === undefined ? {} : args);
        if (answer.rejected) throw answer.message;
        return answer.value;
      },
    },
    listen: {
      enumerable: true,
      value: (event, handler) => {
        if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
        const name = String(event);
        const registration = (payload) => handler(payload);
        if (!handlers.has(name)) handlers.set(name, []);
        handlers.get(name).push(registration);
        return () => {
          const list = handlers.get(name) || [];
          const at = list.indexOf(registration);
          if (at >= 0) list.splice(at, 1);
        };
      },
    },
  });
  Object.defineProperty(window, '__QUORL__', { value: api });
}

export function usePages() {
  const state = { browser: null, server: null, folder: null, contexts: [] };
  const pages = {
    get origin() { return `http://127.0.0.1:${state.server.address().port}`; },
    open: (address, options = {}) => openPage(state, pages.origin, address, options),
  };
  before(async () => {
    state.folder = stagePages();
    state.server = await serve(state.folder);
    state.browser = await chromium.launch({
      executablePath: process.env.QUORL_CHROMIUM || '/usr/bin/chromium',
      args: CHROMIUM_FLAGS,
      headless: true,
      chromiumSandbox: false,
    });
  });
  after(async () => {
    for (const context of state.contexts) await context.close().catch(() => {});
    await state.browser?.close();
    await new Promise((done) => (state.server ? state.server.close(done) : done()));
    if (state.folder) rmSync(state.folder, { recursive: true, force: true });
  });
  return pages;
}

async function openPage(state, origin, address, options) {
  let context = options.context;
  if (!context) {
    context = await state.browser.newContext({ viewport: options.viewport || { width: 1280, height: 820 } });
    state.contexts.push(context);
  }
  const page = await context.newPage();
  const scripts = new Map(Object.entries(options.commands || {}));
  page.calls = [];
  page.callsOf = (name) => page.calls.filter((call) => call.name === name).map((call) => call.args);
  page.command = (name, fn) => { scripts.set(name, fn); };
  page.fire = (event, payload) => page.evaluate(([e, p]) => window.__quorlTestEmit(e, p), [event, payload]);
  page.errors = [];
  page.expectNoErrors = () => assert.deepEqual(page.errors, [], 'the page reported errors');
  page.dialogs = [];
  let dialogAnswer = false;
  page.answerDialogs = (answer) => { dialogAnswer = answer; };
  page.on('dialog', (dialog) => {
    page.dialogs.push(dialog.message());
    (dialogAnswer ? dialog.accept() : dialog.dismiss()).catch(() => {});
  });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  await page.exposeBinding('__quorlTestInvoke', async (_source, name, args) => {
    page.calls.push({ name, args });
    const script = scripts.get(name);
    if (!script) return { rejected: true, message: `Command ${name} not found` };
    try {
      const value = await script(args);
      return { value: value === undefined ? null : value };
    } catch (error) {
      return { rejected: true, message: error instanceof Error ? error.message : String(error) };
    }
  });
  for (const script of options.withoutScripts || []) {
    await page.route(`**/${script}`, (route) => route.fulfill({
      status: 200, contentType: 'text/javascript', body: '' }));
  }
  await page.addInitScript(pageSetup, { languages: options.languages });
  if (options.storage) {
    await page.goto(origin + SEED_PAGE);
    await page.evaluate((pairs) => {
      for (const [key, value] of Object.entries(pairs)) localStorage.setItem(key, value);
    }, options.storage);
  }
  if (options.clock) {
    await page.clock.install(options.clock === true ? {} : { time: options.clock });
  }
  await page.goto(new URL(address ?? SEED_PAGE, origin + '/').href);
  for (const script of options.scripts || []) await page.addScriptTag({ url: script });
  return page;
}
