// A scripted client for the pages' tests: the framework's page API with `invoke` and
// `listen`, a memory service answering from a table of handlers (by default the shared answer
// fixtures), and a way to send the native events.
import fs from 'node:fs';
import path from 'node:path';

const FIXTURES = path.resolve(__dirname, '../../tests/fixtures/memory-service');

export function fixture(method) {
  const file = path.join(FIXTURES, `${method}.json`);
  if (!fs.existsSync(file)) return undefined;
  return JSON.parse(fs.readFileSync(file, 'utf8')).result;
}

export function eventFixture(name) {
  const file = path.join(FIXTURES, 'events', `${name}.json`);
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return {promise, resolve, reject};
}

// handlers: {method: (args) => value | Promise} for memory_call; commands: {name: (args) => …}
// for the other page commands. A method without a handler answers its fixture.
export function fakeClient({handlers = {}, commands = {}, listenFails = null} = {}) {
  const calls = [];
  const listeners = new Map();
  const client = {
    calls,
    handlers,
    commands,
    methodCalls(method) {
      return calls.filter((call) => call.name === 'memory_call' && call.args.method === method);
    },
    commandCalls(name) {
      return calls.filter((call) => call.name === name);
    },
    emit(event, payload) {
      for (const handler of Array.from(listeners.get(event) ?? [])) handler(payload);
    },
    api: {
      invoke(name, args) {
        calls.push({name, args});
        try {
          if (name === 'memory_call') {
            const handler = handlers[args.method];
            if (handler) return Promise.resolve(handler(...args.args));
            const answer = fixture(args.method);
            if (answer === undefined) return Promise.reject(`no fixture for ${args.method}`);
            return Promise.resolve(structuredClone(answer));
          }
          const handler = commands[name];
          if (handler) return Promise.resolve(handler(args));
          return Promise.resolve(null);
        } catch (failure) {
          return Promise.reject(failure);
        }
      },
      listen(event, handler) {
        if (listenFails && listenFails === event) throw 'listen refused';
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(handler);
        return () => listeners.get(event).delete(handler);
      },
    },
  };
  return client;
}
