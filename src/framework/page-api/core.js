// The page API: the one global object through which the application's own pages reach the
// native side. Injected at document start, before any script of the page, so the references
// captured here cannot be replaced by the page first.
(() => {
  'use strict';

  if (Object.prototype.hasOwnProperty.call(window, '__QUORL__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorl;
  if (!channel) return;

  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const report = console.error.bind(console);

  // A rejection always carries the message text, never an Error object, so pages can show it.
  const messageOf = (failure) => {
    if (typeof failure === 'string') return failure;
    if (failure && typeof failure.message === 'string') return failure.message;
    return String(failure);
  };

  const invoke = (name, args) =>
    new Promise((resolve, reject) => {
      let request;
      try {
        request = stringify({command: String(name), args: args === undefined ? {} : args});
      } catch (failure) {
        reject(messageOf(failure));
        return;
      }
      post(request).then(
          (replyText) => {
            try {
              const reply = parse(replyText);
              if (Object.prototype.hasOwnProperty.call(reply, 'error')) {
                reject(reply.error);
              } else {
                resolve(reply.value);
              }
            } catch (failure) {
              reject(messageOf(failure));
            }
          },
          (failure) => reject(messageOf(failure)));
    });

  // event name -> Map(registration token -> handler); a token per registration, so the same
  // handler registered twice is removed one registration at a time.
  const listeners = new Map();

  const listen = (event, handler) => {
    if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
    const name = String(event);
    const token = {};
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(token, handler);
    return () => {
      const registered = listeners.get(name);
      if (!registered) return;
      registered.delete(token);
      if (registered.size === 0) listeners.delete(name);
    };
  };

  // Called by the native side with the event's JSON text.
  const dispatchEvent = (event, payloadText) => {
    const registered = listeners.get(String(event));
    if (!registered) return;
    const payload = parse(payloadText);
    for (const handler of Array.from(registered.values())) {
      try {
        handler(payload);
      } catch (failure) {
        report(failure);
      }
    }
  };

  const api = {};
  Object.defineProperties(api, {
    invoke: {value: invoke, enumerable: true},
    listen: {value: listen, enumerable: true},
    __dispatchEvent: {value: dispatchEvent},
  });
  Object.defineProperty(window, '__QUORL__', {value: api});
})();
