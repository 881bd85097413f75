// The one way to the native side: every command of the page goes through `call`, which answers
// the command's value or rejects with its message text.
function call(command, args) {
  try {
    return Promise.resolve(window.__QUORL__.invoke(command, args === undefined ? {} : args)).catch(
      (failure) => Promise.reject(messageText(failure)),
    );
  } catch (failure) {
    return Promise.reject(messageText(failure));
  }
}

function messageText(failure) {
  if (typeof failure === "string") return failure;
  if (failure && typeof failure.message === "string") return failure.message;
  return String(failure);
}

function listenNative(event, handler) {
  const api = window.__QUORL__;
  return api && typeof api.listen === "function" ? api.listen(event, handler) : () => {};
}

// A translated text as nodes (for content) and as plain text (for attributes, the message bar
// and confirm texts). Placeholder values arrive escaped from `t`; these undo that safely.
function T(key, values) {
  return quorlHtml(QuorlI18n.t(key, values));
}

function tx(key, values) {
  return quorlText(QuorlI18n.t(key, values));
}

// The interface language, for commands and for the texts that differ by language.
function inChinese() {
  return QuorlI18n.lang() === "zh";
}
