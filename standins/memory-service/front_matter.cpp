/*
 * Splits a Markdown file's leading "---" header into JSON fields plus the body, and writes such a
 * header back. next_line strips a trailing carriage return, so CRLF files split the same way as LF
 * files. join_front_matter writes each value as compact JSON, so a later split reads back the same
 * JSON.
 */
#include "front_matter.h"

namespace memory_standin {
namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// For example, 42 gives a number, "a b" gives the string a b, 'a b' gives a b, and an unquoted
// hello world stays as text.
json value_of(std::string_view raw) {
  raw = trim_blanks(raw);
  json parsed = json::parse(raw, nullptr, false);
  if (!parsed.is_discarded()) return parsed;
  if (raw.size() >= 2 && raw.front() == '\'' && raw.back() == '\'')
    raw = raw.substr(1, raw.size() - 2);
  return std::string(raw);
}

// The next line of `text` from `at` (without its line feed); `at` moves past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
  auto end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  auto line = text.substr(at, end - at);
  // At the end of the text, at stays at its size, which ends the caller's loop.
  at = end < text.size() ? end + 1 : end;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

FrontMatter split_front_matter(std::string_view text) {
  FrontMatter result;
  std::size_t at = 0;
  if (next_line(text, at) != "---") {
    result.body = std::string(text);
    return result;
  }
  json fields = json::object();
  while (at < text.size()) {
    auto line = next_line(text, at);
    if (line == "---") {
      result.fields = std::move(fields);
      // The body starts right after the closing "---" line.
      result.body = std::string(text.substr(at));
      result.present = true;
      return result;
    }
    if (line.empty() || line.front() == ' ' || line.front() == '\t' || line.front() == '-' ||
        line.front() == '#')
      continue;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto key = trim_blanks(line.substr(0, colon));
    // A key that appears twice keeps its last value.
    if (!key.empty()) fields[std::string(key)] = value_of(line.substr(colon + 1));
  }
  // No closing line: not a header after all.
  result.body = std::string(text);
  return result;
}

std::string join_front_matter(const std::vector<std::pair<std::string, json>>& fields,
                              std::string_view body) {
  std::string text = "---\n";
  for (const auto& [key, value] : fields)
    text += key + ": " + value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  text += "---\n";
  text += body;
  return text;
}

}  // namespace memory_standin
