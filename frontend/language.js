// The interface language: "zh" or "en", from the stored preference and the system's preferred
// languages (the web view's navigator follows the system).
"use strict";

function quorlResolveLanguage(preference, browser) {
  if (preference === "en" || preference === "zh") return preference;
  const listed = browser && Array.isArray(browser.languages) && browser.languages.length > 0;
  const candidates = listed ? browser.languages : [browser ? browser.language : undefined];
  for (const candidate of candidates) {
    const primary = String(candidate ?? "").toLowerCase().split(/[-_]/, 1)[0];
    if (primary === "zh" || primary === "en") return primary;
  }
  return "en";
}
