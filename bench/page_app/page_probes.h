#pragma once

#include <string_view>

namespace quorl::bench {

// Every probe first answers null while the page that was asked to leave is still there: what
// makes a move marks the old page (window.__quorlBenchLeaving), and a new page has no mark.

// Answers null until the vault page is ready for input (its sign-in or unlock controls shown,
// no button disabled, no status text: it has had its first answers), then the page's clock.
inline constexpr std::string_view kVaultReadyProbe = R"(
  if (window.__quorlBenchLeaving) return null;
  const nav = performance.getEntriesByType('navigation')[0];
  const unlock = document.getElementById('unlock');
  const login = document.getElementById('login');
  const status = document.getElementById('status');
  if (!nav || !nav.domInteractive || !unlock || !login || !status) return null;
  const shown = !unlock.hidden || !login.hidden;
  const busy = [...document.querySelectorAll('button')].some((button) => button.disabled);
  if (!shown || busy || status.textContent !== '') return null;
  return {origin: performance.timeOrigin, interactive: nav.domInteractive, now: performance.now()};
)";

// A move from one page to the next, made the same way in the client and in the baseline: a
// script run in the old page, and a probe that answers {now: the new page's clock, scripts: the
// end of its DOMContentLoaded} once the new page is drawn with its data.
struct PageMove {
  std::string_view name;
  std::string_view trigger;
  std::string_view drawn;
};

// Vault page to workspace page: what the vault page does once the workspace has opened (keep
// the language, empty the page storage, replace the address). Drawn: the home section's
// overview (from the first `state` answer), the version line (the same answer), and the
// account box past its check (the `account_status` answer), laid out.
inline constexpr PageMove kToWorkspace{
    .name = "vault → workspace",
    .trigger = R"(
      window.__quorlBenchLeaving = true;
      const preference = QuorlI18n.preference();
      localStorage.clear();
      sessionStorage.clear();
      QuorlI18n.setLang(preference);
      location.replace('index.html');
      return true;
    )",
    .drawn = R"(
      if (window.__quorlBenchLeaving || !location.pathname.endsWith('/index.html')) return null;
      const overview = document.querySelector('#page .overview');
      const version = document.getElementById('foot-version');
      const account = document.getElementById('velun-account');
      if (!overview || !version || version.childElementCount === 0) return null;
      if (!account || account.dataset.phase !== 'idle') return null;
      if (overview.getBoundingClientRect().height === 0) return null;
      const nav = performance.getEntriesByType('navigation')[0];
      return {now: performance.now(), scripts: nav ? nav.domContentLoadedEventEnd : 0};
    )",
};

// Workspace page to the project-memory pages by the sidebar's memory entry, clicked. Drawn: the
// top bar (the app lock's state answered), the projects page's project choice (the workspace
// state), its environment choice (the client's `state`) and its recent records (the record
// list), with no read failure shown.
inline constexpr PageMove kToMemory{
    .name = "workspace → memory",
    .trigger = R"(
      const entry = document.querySelector('#nav [data-memory-page=projects]');
      if (!entry) return false;
      window.__quorlBenchLeaving = true;
      entry.click();
      return true;
    )",
    .drawn = R"(
      if (window.__quorlBenchLeaving || !location.pathname.endsWith('/memory/index.html')) return null;
      const page = document.querySelector('.quorl-projects');
      if (!page || !document.querySelector('.quorl-topbar')) return null;
      if (page.querySelector('.message.error')) return null;
      if (!page.querySelector('select[name=project] option')) return null;
      const environment = page.querySelector('select[name=environment]');
      if (!environment || environment.disabled || environment.options.length < 2) return null;
      if (!page.querySelector('.quorl-recent-list li')) return null;
      if (page.getBoundingClientRect().height === 0) return null;
      const nav = performance.getEntriesByType('navigation')[0];
      return {now: performance.now(), scripts: nav ? nav.domContentLoadedEventEnd : 0};
    )",
};

}  // namespace quorl::bench
