// The one module that speaks to the native side. Every service method goes out as the page
// command "memory_call" through `brain`; the few page commands of these pages go through
// `command`. Nothing else calls the page API.

export const DISCONNECTED_MESSAGE = '资料服务连接已断开，请重新打开项目记忆。';
export const DISCONNECTED_EVENT = 'quorl-memory-disconnected';

let pageApi = null;
let generation = 0;
let ready = Promise.reject(new Error('资料服务不可用'));
ready.catch(() => {});
const changeListeners = new Set();
const lockListeners = new Set();

function register(name, handler) {
  try {
    return Promise.resolve(pageApi.listen(name, handler));
  } catch (failure) {
    return Promise.reject(failure);
  }
}

function deliver(listeners, payload) {
  for (const listener of Array.from(listeners)) {
    try {
      listener(payload);
    } catch (failure) {
      console.error(failure);
    }
  }
}

function listenerSet(listeners) {
  return (listener) => {
    if (typeof listener !== 'function') return () => {};
    // A wrapper per registration, so the same function registered twice is removed once.
    const entry = (payload) => listener(payload);
    listeners.add(entry);
    return () => listeners.delete(entry);
  };
}

// A call that settles after a disconnect fails with the disconnect message, answered or
// refused: the native side's refusal then only tells of the service going away.
async function call(method, args) {
  await ready;
  const sent = generation;
  let answer;
  try {
    answer = await pageApi.invoke('memory_call', {method, args});
  } catch (failure) {
    throw generation !== sent ? DISCONNECTED_MESSAGE : failure;
  }
  if (generation !== sent) throw DISCONNECTED_MESSAGE;
  return answer;
}

const own = Object.freeze({
  onChange: listenerSet(changeListeners),
  onAppLockChange: listenerSet(lockListeners),
  rendererReady() {},
});

// Every string-named member but "then" is a service method; "then" and symbols give nothing,
// so awaiting `brain` never takes it for a promise.
export const brain = new Proxy(own, {
  get(target, name) {
    if (typeof name !== 'string' || name === 'then') return undefined;
    if (Object.hasOwn(target, name)) return target[name];
    return (...args) => call(name, args);
  },
});

// Sets the bridge up over the framework's page API, once per page.
export function installBridge(api, win = window) {
  pageApi = api;
  generation = 0;
  ready = Promise.all([
    register('memory-change', (payload) => deliver(changeListeners, payload)),
    register('memory-lock', (payload) => deliver(lockListeners, payload)),
    register('memory-disconnected', () => {
      generation += 1;
      win.dispatchEvent(new Event(DISCONNECTED_EVENT));
    }),
  ]);
  ready.catch(() => {});
  Object.defineProperty(win, 'brain', {value: brain, configurable: true});
  return brain;
}

// A page command of the client (not a service method).
export function command(name, args) {
  if (!pageApi) return Promise.reject('资料服务不可用');
  return pageApi.invoke(name, args);
}

export function disconnectGeneration() {
  return generation;
}
