/*
 * Finds Claude Code and Codex conversation logs under the folders the store names, reads their
 * JSON lines into user and assistant messages, and renders them as Markdown.
 * local_conversation_files walks both folders for .jsonl files, reading only the first 256 KiB of
 * each to give it a title. read_transcript parses line by line, skipping lines that are not JSON
 * objects, and keeps the first session id and timestamp it meets; transcript_title and
 * transcript_markdown work on its result.
 */
#include "conversations.h"

#include <algorithm>
#include <fstream>

#include "json_file.h"
#include "library_files.h"
#include "text_tools.h"

namespace memory_standin::settings {
namespace {

constexpr std::size_t kTitleReadLimit = 256 * 1024;

void collect(const std::string& client, const fs::path& folder, std::vector<Conversation>& found) {
  std::error_code error;
  // A missing folder ends the walk and denied subfolders are skipped, without throwing; a client
  // whose folder is absent adds nothing.
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                        error);
  for (fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    if (!walk->is_regular_file() || walk->path().extension() != ".jsonl") continue;
    std::error_code stat_error;
    auto size = static_cast<std::int64_t>(walk->file_size(stat_error));
    // A file whose size cannot be read is left out.
    if (stat_error) continue;
    Conversation conversation{.id = client + ":" + walk->path().stem().string(),
                              .client = client,
                              .file = walk->path(),
                              .modified_at = modified_text(walk->path()),
                              .size = size,
                              .too_large = size > kConversationLimit};
    std::ifstream file(walk->path(), std::ios::binary);
    // Only the head is read for the title, so a large file's title comes from its first 256 KiB; a
    // last line cut in the middle fails to parse and is skipped.
    std::string head(kTitleReadLimit, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    conversation.title = transcript_title(read_transcript(head));
    found.push_back(std::move(conversation));
  }
}

std::string text_of(const json& content) {
  if (content.is_string()) return content.get<std::string>();
  if (!content.is_array()) return {};
  std::string text;
  for (const auto& part : content) {
    if (!part.is_object()) continue;
    std::string type = part.value("type", "");
    // Only text parts are joined, with a blank line between them; tool calls and other parts are
    // dropped.
    if (type != "text" && type != "input_text" && type != "output_text") continue;
    if (!part.contains("text") || !part["text"].is_string()) continue;
    if (!text.empty()) text += "\n\n";
    text += part["text"].get<std::string>();
  }
  return text;
}

// The message a line carries, if any: the line itself, its "message" or its "payload".
std::pair<std::string, std::string> message_of(const json& line) {
  // Tries the line itself, then its message, then its payload; the first object with a user or
  // assistant role and content decides.
  for (const json* candidate : {&line, line.contains("message") ? &line["message"] : nullptr,
                                line.contains("payload") ? &line["payload"] : nullptr}) {
    if (!candidate || !candidate->is_object()) continue;
    std::string role = candidate->value("role", "");
    if (role != "user" && role != "assistant") continue;
    if (!candidate->contains("content")) continue;
    std::string text = trimmed_text(text_of((*candidate)["content"]));
    // The clients put their own context into user turns as tagged blocks.
    if (text.empty() || text.starts_with('<')) return {};
    return {role, text};
  }
  return {};
}

}  // namespace

std::string client_name(std::string_view client) {
  // Any value other than "claude" names Codex.
  return client == "claude" ? "Claude Code" : "Codex";
}

std::vector<Conversation> local_conversation_files(const Store& store) {
  std::vector<Conversation> found;
  collect("claude", store.places().claude_config / "projects", found);
  collect("codex", store.places().codex_home / "sessions", found);
  std::sort(found.begin(), found.end(), [](const Conversation& a, const Conversation& b) {
    // Modification text decides, newest first; ties fall back to the id so the order stays the
    // same between calls.
    return a.modified_at != b.modified_at ? a.modified_at > b.modified_at : a.id < b.id;
  });
  return found;
}

json conversation_clients(const Store& store) {
  return json::array({{{"id", "claude"},
                       {"name", "Claude Code"},
                       {"found", fs::is_directory(store.places().claude_config)}},
                      {{"id", "codex"},
                       {"name", "Codex"},
                       {"found", fs::is_directory(store.places().codex_home)}}});
}

Transcript read_transcript(std::string_view bytes) {
  Transcript transcript;
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    // Parsing without exceptions turns a bad line into a discarded value, which the object check
    // skips.
    json line = json::parse(bytes.substr(at, end - at), nullptr, false);
    // A final line without a newline ends at the end of the text.
    at = end + 1;
    if (!line.is_object()) continue;
    if (transcript.session_id.empty()) {
      // The first string sessionId or id, looked for on the line and then in its payload, is kept
      // for the whole transcript.
      for (const json* holder : {&line, line.contains("payload") ? &line["payload"] : nullptr})
        if (holder && holder->is_object())
          for (const char* key : {"sessionId", "id"})
            if (holder->contains(key) && (*holder)[key].is_string() &&
                transcript.session_id.empty())
              transcript.session_id = (*holder)[key].get<std::string>();
    }
    if (transcript.started_at.empty())
      for (const json* holder : {&line, line.contains("payload") ? &line["payload"] : nullptr})
        if (holder && holder->is_object() && holder->contains("timestamp") &&
            (*holder)["timestamp"].is_string() && transcript.started_at.empty())
          transcript.started_at = (*holder)["timestamp"].get<std::string>();
    auto message = message_of(line);
    if (!message.first.empty()) transcript.messages.push_back(std::move(message));
  }
  return transcript;
}

std::string transcript_title(const Transcript& transcript) {
  for (const auto& [role, text] : transcript.messages) {
    if (role != "user") continue;
    // Only the part before the first newline; a user message whose first line is blank after
    // trimming passes to the next one.
    std::string line = text.substr(0, text.find('\n'));
    line = collapsed_blanks(trimmed_text(line));
    if (line.empty()) continue;
    // Over 80 code points keeps 80 and adds an ellipsis: a 100-character line becomes 81
    // characters.
    return character_count(line) > 80 ? first_characters(line, 80) + "…" : line;
  }
  return "未命名对话";
}

std::string transcript_markdown(const Transcript& transcript, std::string_view title,
                                std::string_view client) {
  std::string text = "# " + std::string(title) + "\n\n";
  text += "来源：" + std::string(client);
  if (!transcript.started_at.empty()) text += " · " + transcript.started_at;
  text += "\n";
  for (const auto& [role, message] : transcript.messages) {
    // User turns get a fixed heading; assistant turns are headed with the client name.
    text += role == "user" ? "\n## 我\n\n" : "\n## " + std::string(client) + "\n\n";
    text += message;
    text += "\n";
  }
  return text;
}

}  // namespace memory_standin::settings
