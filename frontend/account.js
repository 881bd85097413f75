// The account box in the workspace page's sidebar: who is signed in, and switching the account,
// unbinding this device, signing in and out. It keeps its own state, apart from the workspace
// page's, so that account access never depends on the rest of the page working.
"use strict";

const quorlAccountBox = (() => {
  const RECHECK_MS = 60000;
  const box = () => document.getElementById("velun-account");
  const state = { user: null, phase: "checking", message: "", lastCheck: 0 };

  // Inside an open workspace only leaving can end the session: signing out is refused while the
  // workspace is open. The Mac column's leave actions therefore serve this platform too.
  function leavesThroughVault() {
    const platform = String(navigator.userAgentData?.platform || navigator.platform || "");
    return /Mac|Linux/i.test(platform);
  }

  function call(command, args = {}) {
    return window.__QUORL__.invoke(command, args);
  }

  // A rejection is the command's message; a page error shows as "Error: message".
  function failureText(failure) {
    return String(failure);
  }

  function button(key, action) {
    const element = quorlEl("button", { type: "button", class: "btn" }, quorlHtml(QuorlI18n.t(key)));
    element.addEventListener("click", action);
    return element;
  }

  function buttons() {
    const signedIn = state.user !== null;
    switch (state.phase) {
      case "idle":
        if (!signedIn) return [button("登录", () => signIn(false)), button("注册", () => signIn(true))];
        if (leavesThroughVault()) {
          return [button("切换账号", () => leave(false)), button("解绑设备", () => leave(true))];
        }
        return [button("退出账号", signOut)];
      case "login":
        return [button("取消登录", () => call("account_cancel").catch(() => {}))];
      case "unavailable":
        return [button("重试", statusCheck)];
      default:
        return [];
    }
  }

  function render() {
    const element = box();
    if (!element) return;
    const email = state.user && state.user.email ? String(state.user.email) : "";
    const label = email || quorlText(QuorlI18n.t("VELUN 账号"));
    const actions = buttons();
    element.dataset.phase = state.phase;
    element.replaceChildren();
    quorlAppend(element, [
      quorlEl("span", { class: "account-name", title: label }, label),
      actions.length ? quorlEl("div", { class: "account-actions" }, actions) : null,
      state.message
        ? quorlEl("div", { class: "account-message", role: "status" },
          quorlHtml(QuorlI18n.t(state.message)))
        : null,
    ]);
  }

  function finish() {
    state.lastCheck = Date.now();
    render();
  }

  async function statusCheck() {
    if (state.phase === "login" || state.phase === "logout") return;
    state.phase = "checking";
    render();
    try {
      const profile = await call("account_status");
      state.user = profile || null;
      state.phase = "idle";
      state.message = "";
    } catch (failure) {
      state.user = null;
      state.phase = "unavailable";
      state.message = failureText(failure);
    }
    finish();
  }

  async function signIn(register) {
    if (state.phase !== "idle") return;
    state.phase = "login";
    state.message = "请在浏览器完成登录或注册";
    render();
    try {
      state.user = (await call("account_login", { register })) || null;
      state.message = "";
    } catch (failure) {
      state.message = failureText(failure);
    }
    state.phase = "idle";
    finish();
  }

  async function signOut() {
    if (state.phase !== "idle") return;
    state.phase = "logout";
    state.message = "";
    render();
    try {
      await call("account_logout");
      state.user = null;
    } catch (failure) {
      state.message = failureText(failure);
    }
    state.phase = "idle";
    finish();
  }

  // On success the client locks the workspace and restarts, and this page goes with it.
  async function leave(unbind) {
    if (state.phase !== "idle") return;
    if (unbind && !window.confirm(quorlText(QuorlI18n.t("解除此账号与本机的绑定？加密资料将保留。")))) {
      return;
    }
    state.phase = "logout";
    render();
    try {
      await call("vault_leave", { unbind });
    } catch (failure) {
      state.message = failureText(failure);
      state.phase = "idle";
      render();
    }
  }

  function recheck() {
    if (document.visibilityState !== "visible") return;
    if (state.phase !== "idle" && state.phase !== "unavailable") return;
    if (Date.now() - state.lastCheck < RECHECK_MS) return;
    statusCheck();
  }

  QuorlI18n.onChange(render);
  window.addEventListener("focus", recheck);
  setInterval(recheck, RECHECK_MS);
  statusCheck();

  return Object.freeze({ render, recheck });
})();
