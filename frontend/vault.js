// The vault page: sign in through the system browser, then open the account's encrypted
// workspace with the local password and a device proof, and go on to the workspace page.
"use strict";

(() => {
  const TEXTS = {
    zh: {
      title: "账号工作区",
      prompt: "本机工作区密码",
      hint: "首次打开时设置密码。请自行保管，重置 VELUN 密码无法恢复加密资料。",
      open: "打开工作区",
      bind: "绑定并打开",
      login: "登录 VELUN",
      register: "注册 VELUN 账号",
      cancel: "取消登录",
      switch: "切换账号",
      signedOut: "登录后可打开你的浏览器环境、项目记忆和备份。",
      busy: "处理中…",
      signingIn: "请在浏览器完成登录或注册",
      revoked: "本机工作区已锁定。线上解绑未完成，请在 VELUN 账号设置中重试。",
      passwordMissing: "请输入本机工作区密码。",
      passwordShort: "本机工作区密码至少需要 8 个字符。",
    },
    en: {
      title: "Account workspace",
      prompt: "Local workspace password",
      hint: "Choose a password on first use and keep it safe. A VELUN password reset cannot recover encrypted data.",
      open: "Open workspace",
      bind: "Bind and open",
      login: "Sign in to VELUN",
      register: "Create a VELUN account",
      cancel: "Cancel sign-in",
      switch: "Switch account",
      signedOut: "Sign in to open your browser environments, project memory and backups.",
      busy: "Working…",
      signingIn: "Complete sign-in or registration in your browser.",
      revoked: "This workspace is locked. Retry device removal in VELUN account settings.",
      passwordMissing: "Enter the local workspace password.",
      passwordShort: "The local workspace password needs at least 8 characters.",
    },
  };
  const text = TEXTS[QuorlI18n.lang() === "zh" ? "zh" : "en"];
  const $ = (id) => document.getElementById(id);
  const unlock = $("unlock");
  const password = $("password");
  const cancelLogin = $("cancel-login");
  // The panel holds the keyboard focus while its buttons are disabled for a call (tabindex -1:
  // it takes the focus from the page only, never by Tab), so the focus never falls to the page's
  // body and the next Tab starts inside the panel.
  const keeper = document.querySelector(".vault-panel");
  let busy = false;

  // Refusals of the core program that name a control of the page: the focus goes to the control
  // the user turns to next.
  const REFUSAL_TARGETS = Object.freeze({
    "此账号尚未绑定本机，请选择“绑定并打开”": "bind",
    "本机工作区密码须为 8 至 1024 字节": "password",
    "无法打开加密工作区，请核对本机工作区密码及磁盘空间": "password",
  });

  function call(command, args = {}) {
    return window.__QUORL__.invoke(command, args);
  }

  function showStatus(shown, kind = "") {
    $("status").className = kind;
    $("status").replaceChildren(quorlHtml(shown));
  }

  function setButtonsEnabled(enabled) {
    for (const button of document.querySelectorAll("button")) button.disabled = !enabled;
  }

  function renderProfile(profile) {
    const signedIn = profile !== null && profile !== undefined;
    const email = signedIn && profile.email ? String(profile.email) : "";
    $("account").textContent = email || text.signedOut;
    unlock.hidden = !signedIn;
    $("switch").hidden = !signedIn;
    $("login").hidden = signedIn;
    $("register").hidden = signedIn;
  }

  // Whether no control holds the focus: it has fallen to the page itself, or the panel holds it.
  function focusOnNoControl(active = document.activeElement) {
    return !active || active === document.body || active === document.documentElement || active === keeper;
  }

  function canTakeFocus(element) {
    return Boolean(element) && element.isConnected && !element.disabled && element.checkVisibility();
  }

  // After a call, the focus goes to the control a refusal names, else back to the control that
  // had it, else to the first button of its row that took its place ("切换账号" gives way to
  // "登录 VELUN"); the panel keeps it when none can. A focus the user moved meanwhile stays.
  function giveFocusBack(held, named) {
    const active = document.activeElement;
    if (active !== held && !focusOnNoControl(active)) return;
    const row = held instanceof HTMLButtonElement ? [...held.parentElement.querySelectorAll("button")] : [];
    const next = [named, held, ...row].find(canTakeFocus);
    if (next) next.focus();
  }

  // One action at a time. A failure shows in the status line: a native message in English when
  // it is a key of the English table, a page error in its text form ("Error: message").
  async function run(action) {
    if (busy) return;
    busy = true;
    const held = focusOnNoControl() ? null : document.activeElement;
    if (held instanceof HTMLButtonElement) keeper.focus();
    setButtonsEnabled(false);
    showStatus(text.busy);
    let named = null;
    try {
      await action();
      showStatus("");
    } catch (failure) {
      showStatus(QuorlI18n.t(String(failure)), "error");
      named = Object.hasOwn(REFUSAL_TARGETS, String(failure)) ? $(REFUSAL_TARGETS[String(failure)]) : null;
    } finally {
      busy = false;
      setButtonsEnabled(true);
      giveFocusBack(held, named);
    }
  }

  function signIn(register) {
    return run(async () => {
      showStatus(text.signingIn);
      cancelLogin.hidden = false;
      cancelLogin.disabled = false;
      try {
        renderProfile(await call("account_login", { register }));
      } finally {
        cancelLogin.hidden = true;
      }
      focusPasswordAfterSignIn();
    });
  }

  // Signed in, the sign-in buttons are hidden and the password field shows: the focus, left on
  // a hidden button, fallen to the page's body or held by the panel, goes to the field, which is
  // what comes next.
  function focusPasswordAfterSignIn() {
    if (unlock.hidden) return;
    const active = document.activeElement;
    if (focusOnNoControl(active) || active.closest("[hidden]")) password.focus();
  }

  // After the workspace opened: the web view's storage starts empty but for the language.
  function clearStorageKeepingLanguage() {
    const preference = QuorlI18n.preference();
    localStorage.clear();
    sessionStorage.clear();
    QuorlI18n.setLang(preference);
  }

  function openWorkspace(enroll) {
    return run(async () => {
      const challenge = await call("vault_challenge");
      const proof = await quorlDeviceProof(challenge ? challenge.message : undefined);
      await call("vault_open", { proof, password: password.value, enroll });
      password.value = "";
      clearStorageKeepingLanguage();
      location.replace("index.html");
    });
  }

  for (const [id, key] of [["title", "title"], ["prompt", "prompt"], ["hint", "hint"],
    ["open", "open"], ["bind", "bind"], ["login", "login"], ["register", "register"],
    ["cancel-login", "cancel"], ["switch", "switch"]]) {
    $(id).textContent = text[key];
  }
  renderProfile(null);

  $("login").addEventListener("click", () => signIn(false));
  $("register").addEventListener("click", () => signIn(true));
  cancelLogin.addEventListener("click", () => {
    call("account_cancel").catch(() => {});
  });
  $("switch").addEventListener("click", () => run(async () => {
    await call("account_logout");
    renderProfile(null);
  }));
  // The engine refuses a password outside the input's limits before the form is sent. WebKitGTK
  // shows no bubble saying why (only a focus ring), and its own message follows the system's
  // language rather than the page's, so the status line says it in the page's language.
  function passwordRefusal() {
    const validity = password.validity;
    if (validity.valueMissing) return text.passwordMissing;
    if (validity.tooShort) return text.passwordShort;
    return password.validationMessage;
  }

  password.addEventListener("invalid", () => {
    if (!busy) showStatus(passwordRefusal(), "error");
  });
  unlock.addEventListener("submit", (event) => {
    event.preventDefault();
    openWorkspace(event.submitter === $("bind"));
  });

  run(async () => renderProfile(await call("account_status"))).then(async () => {
    try {
      if ((await call("vault_has_notice")) === true) showStatus(text.revoked);
    } catch {
      // Without the notice there is nothing to say.
    }
  });
})();
