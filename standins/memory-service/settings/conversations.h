#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Conversations that Claude Code and Codex keep on this computer, in the folders the client
// names: CLAUDE_CONFIG_DIR/projects/**/<session>.jsonl and CODEX_HOME/sessions/**/*.jsonl.
struct Conversation {
  std::string id;      // "claude:<file name>" or "codex:<file name>"
  std::string client;  // "claude" or "codex"
  fs::path file;
  std::string title;
  std::string modified_at;
  std::int64_t size = 0;
  bool too_large = false;  // over 32 MiB: not imported
};

inline constexpr std::int64_t kConversationLimit = 32LL * 1024 * 1024;

// Newest first.
std::vector<Conversation> local_conversation_files(const Store& store);
// [{id, name, found}] for both clients: found when the client's folder exists.
json conversation_clients(const Store& store);

// A conversation's readable messages, read leniently from its JSON lines: user and assistant
// text only (tool calls, tool output and the clients' own injected context are left out).
struct Transcript {
  std::string session_id;
  std::string started_at;
  std::vector<std::pair<std::string, std::string>> messages;  // role, text
};
Transcript read_transcript(std::string_view bytes);
// The first user message's first line, at most 80 characters; "未命名对话" when none.
std::string transcript_title(const Transcript& transcript);
// The conversation as Markdown, for the library's conversations folder.
std::string transcript_markdown(const Transcript& transcript, std::string_view title,
                                std::string_view client_name);
std::string client_name(std::string_view client);

}  // namespace memory_standin::settings
