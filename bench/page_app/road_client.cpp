/*
 * Drives the client executable inside an e2e::RoadWorld along its sign-in road to an open
 * workspace, then puts data into that workspace by running a script in the page. open_workspace
 * builds the world, starts it and the client, records the client's process id, signs in, and fills
 * the workspace. Any failing step returns a failure, and the partly built client is dropped with
 * it. After that, page() and ask() reach the page through the world's driver, and memory()
 * measures the process tree under the recorded pid.
 */
#include "page_app/road_client.h"

#include <signal.h>

#include "harness/page_calls.h"
#include "road_programs.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kPassword = "benchmark workspace";

// What a person would have put into the workspace by then, through the same commands the
// pages use: the pages then draw a node, an environment and a record.
constexpr std::string_view kFill = R"(
  const done = arguments[arguments.length - 1];
  const invoke = (name, args) => window.__QUORL__.invoke(name, args);
  const id = (answer, label) => answer.split('\n').find((line) => line.startsWith(label)).slice(label.length).trim();
  (async () => {
    const node = id(await invoke('node_add', {name: '新加坡办公 01', region: 'sg', kind: 'socks5',
      host: '203.0.113.8', port: '1080', username: '', password: ''}), '节点编号');
    await invoke('env_add', {name: '新加坡主店', region: 'sg', node, locale: 'en-SG',
      window: '1440x900', scale: 'system', color: 'light'});
    await invoke('memory_call', {method: 'saveNote', args: [{libraryId: 'default',
      title: '发布前先跑完整测试', content: '每次发布前运行完整测试套件，并在记录里写明结果。',
      project: 'default', kind: 'knowledge', status: 'confirmed', occurredAt: '2025-05-28',
      supersedes: []}]});
  })().then(() => done(null), (error) => done(String(error)));
)";

}  // namespace

RoadClient::RoadClient()
    : world_({.client = kRoadClient,
              .account_service = kRoadAccountService,
              .browser = kRoadBrowser,
              .account_origin = kRoadAccountOrigin}) {}

Result<std::unique_ptr<RoadClient>> RoadClient::open_workspace() {
  // The constructor is private, so std::make_unique cannot reach it; the static member calls new
  // itself.
  std::unique_ptr<RoadClient> client(new RoadClient());
  QUORL_TRY(client->world_.start());
  QUORL_TRY(client->world_.open_client());
  auto pid = client->world_.client_pid();
  // A client with no findable process is a failure here, rather than a client whose memory() would
  // later look at pid 0.
  if (!pid) return fail("the client's process is not found");
  client->pid_ = *pid;
  auto opened = client->world_.sign_in_and_open(kPassword);
  if (!opened) return fail("taking the client to its workspace: " + opened.error());
  // Filling comes after sign_in_and_open because its script calls commands through the page's
  // window.__QUORL__.
  QUORL_TRY(client->fill());
  return client;
}

Status RoadClient::fill() {
  // execute_async passes a completion callback as the script's last argument. The script calls
  // done(null) once every command has resolved, or done(String(error)) on the first rejection.
  auto filled = world_.driver().execute_async(kFill);
  if (!filled) return fail("filling the workspace: " + filled.error());
  // Any non-null result is the page's error text, dumped into the failure message.
  if (!filled->is_null()) return fail("filling the workspace: " + filled->dump());
  return {};
}

PageScript RoadClient::page() {
  // The lambda captures this, so the returned runner must not outlive this RoadClient.
  return [this](std::string_view script, const json& args) {
    return world_.driver().execute(script, args);
  };
}

Result<nlohmann::json> RoadClient::ask(std::string_view name, const json& args) {
  // A transport failure passes through unchanged. A rejection that is a JSON string becomes the
  // message as it is; any other JSON is dumped, so {"code":1} gives the text {"code":1}.
  auto outcome = e2e::invoke(world_.driver(), name, args);
  if (!outcome) return std::unexpected(outcome.error());
  if (outcome->rejection) {
    const auto& message = *outcome->rejection;
    return fail(message.is_string() ? message.get<std::string>() : message.dump());
  }
  return *outcome->value;
}

TreeMemory RoadClient::memory() const {
  // Signal 0 sends nothing and only tests that the pid can be signalled; once the client has
  // exited, an empty TreeMemory is returned without walking its tree.
  if (::kill(pid_, 0) != 0) return {};
  return memory_of(engine_tree_of(pid_));
}

}  // namespace quorl::bench
