#include "inline_scripts.h"

#include <algorithm>
#include <optional>

namespace quorl::embed {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_ignoring_case(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (lower(text[at + i]) != word[i]) return false;
  return true;
}

// True when `text` at `at` is the tag name `name` followed by the end of the name.
bool is_tag_named(std::string_view text, size_t at, std::string_view name) {
  if (!starts_with_ignoring_case(text, at, name)) return false;
  const size_t after = at + name.size();
  return after == text.size() || is_space(text[after]) || text[after] == '>' || text[after] == '/';
}

struct StartTag {
  bool has_src = false;
  size_t end = 0;  // just past the closing ">"
};

// Reads the attributes of a start tag whose name ends at `at`; nothing when the tag never ends.
std::optional<StartTag> read_start_tag(std::string_view html, size_t at) {
  StartTag tag;
  size_t i = at;
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    const size_t name_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '/' &&
           html[i] != '=')
      ++i;
    std::string name(html.substr(name_start, i - name_start));
    std::ranges::transform(name, name.begin(), lower);
    if (name == "src") tag.has_src = true;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i >= html.size() || html[i] != '=') continue;
    ++i;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
      const size_t close = html.find(html[i], i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 1;
    } else {
      while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
    }
  }
  return std::nullopt;
}

// The position of the "</script" that ends a script's text, or npos.
size_t find_script_end(std::string_view html, size_t from) {
  for (size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 2))
    if (is_tag_named(html, at + 2, "script")) return at;
  return std::string_view::npos;
}

// "\r\n" and a lone "\r" become "\n", as in the HTML parser's input preprocessing.
std::string normalized_line_ends(std::string_view text) {
  std::string normal;
  normal.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      normal.push_back(text[i]);
      continue;
    }
    normal.push_back('\n');
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return normal;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    if (html.substr(at, 4) == "<!--") {
      const size_t close = html.find("-->", at + 4);
      if (close == std::string_view::npos) break;
      at = close + 3;
      continue;
    }
    if (!is_tag_named(html, at + 1, "script")) {
      ++at;
      continue;
    }
    const auto tag = read_start_tag(html, at + 1 + 6);
    if (!tag) break;
    const size_t end = find_script_end(html, tag->end);
    if (end == std::string_view::npos) break;
    if (!tag->has_src)
      scripts.push_back(normalized_line_ends(html.substr(tag->end, end - tag->end)));
    at = end + 2;
  }
  return scripts;
}

}  // namespace quorl::embed
