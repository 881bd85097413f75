/*
 * Serves the test application's pages from an in-memory map keyed by absolute path. test_assets
 * builds the map once into a shared TestAssets. get looks a path up, and iterate hands each path
 * and its bytes to a visitor. page_hashes answers the same one-entry list whatever key is asked.
 * The vault page and its script drive the boot handshake that the application's "boot" command
 * answers.
 */
#include "assets.h"

namespace quorl::e2e {
namespace {

// An inline script that the policy must block, next to a script of the page's own origin.
constexpr std::string_view kVaultPage = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Vault</title>
<script>window.inlineRan = true;</script>
<script src="vault.js"></script>
</head>
<body><p id="status">vault</p></body>
</html>
)";

// Records every 'second-instance' and 'ping' event in window.received and keeps one IndexedDB
// record under 'binding'. At load it asks 'boot' what to do, sending the stored localStorage value
// and the record. On 'restart' it stores 'restarted' and writes 'kept' before invoking restart, so
// the next boot sees both. On 'exit' it asks for exit code 7. storeRecord settles only at the
// transaction's completion, so a write is committed before the promise resolves.
constexpr std::string_view kVaultScript = R"(window.externalRan = true;
window.received = [];
for (const name of ['second-instance', 'ping']) {
  window.__QUORL__.listen(name, (payload) => window.received.push({name, payload}));
}
// The record kept in IndexedDB, or null when there is none.
function openStore() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('framework-test', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('keys');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}
async function storeRecord(mode, work) {
  const db = await openStore();
  try {
    return await new Promise((resolve, reject) => {
      const tx = db.transaction('keys', mode);
      const request = work(tx.objectStore('keys'));
      tx.oncomplete = () => resolve(request.result ?? null);
      tx.onerror = () => reject(tx.error);
    });
  } finally {
    db.close();
  }
}
window.readRecord = () => storeRecord('readonly', (store) => store.get('binding'));
window.writeRecord = (value) => storeRecord('readwrite', (store) => store.put(value, 'binding'));

(async () => {
  const record = await window.readRecord();
  const next = await window.__QUORL__.invoke('boot', {stored: localStorage.getItem('boot'), record});
  if (next === 'restart') {
    localStorage.setItem('boot', 'restarted');
    await window.writeRecord('kept');
    await window.__QUORL__.invoke('restart');
  } else if (next === 'exit') {
    await window.__QUORL__.invoke('exit', {code: 7});
  }
})();
)";

constexpr std::string_view kStyles = "body { font-family: sans-serif; }\n";

}  // namespace

std::optional<std::string> TestAssets::get(std::string_view key) const {
  // The map's std::less<> comparator is transparent, so the string_view key is looked up without
  // building a std::string.
  auto found = files_.find(key);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

void TestAssets::iterate(
    const std::function<void(std::string_view, std::string_view)>& visit) const {
  // std::map visits in key order, so "/styles/app.css" comes before "/vault.html" and "/vault.js".
  for (const auto& [key, bytes] : files_) visit(key, bytes);
}

std::vector<std::string> TestAssets::page_hashes(std::string_view) const {
  // The key is ignored: every page gets this one quoted source token.
  return {"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"};
}

std::shared_ptr<TestAssets> test_assets() {
  return std::make_shared<TestAssets>(std::map<std::string, std::string, std::less<>>{
      {"/vault.html", std::string(kVaultPage)},
      {"/vault.js", std::string(kVaultScript)},
      {"/styles/app.css", std::string(kStyles)},
  });
}

}  // namespace quorl::e2e
