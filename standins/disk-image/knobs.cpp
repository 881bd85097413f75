/*
 * Reads the test control file into Knobs: a list of failing verbs, per-verb delays, two maps of
 * gate files and the form of the info report. parse_knobs validates each key it knows and ignores
 * any other key. load_knobs finds the file through QUORL_DISK_IMAGE_CONTROL and puts the file's
 * path in front of any error.
 */
#include "knobs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quorl::disk_image {
namespace {

using json = nlohmann::json;

Result<ReportForm> report_form_named(std::string_view name) {
  // Names are matched exactly; an unknown name fails and is quoted in the message.
  static const std::map<std::string, ReportForm, std::less<>> kForms{
      {"xml", ReportForm::Xml},
      {"binary", ReportForm::Binary},
      {"garbage", ReportForm::Garbage},
      {"array-root", ReportForm::ArrayRoot},
      {"no-images", ReportForm::NoImages},
      {"empty-images", ReportForm::EmptyImages},
      {"unencrypted", ReportForm::Unencrypted},
  };
  auto found = kForms.find(name);
  if (found == kForms.end()) return fail("unknown report form \"" + std::string(name) + "\"");
  return found->second;
}

Status parse_gates(const json& control, const std::string& key, Gates& gates) {
  auto found = control.find(key);
  // A missing key is no error and leaves `gates` unchanged.
  if (found == control.end()) return {};
  // The same message serves both a value that is not an object and a gate that is not a string.
  auto refused = fail("\"" + key + "\" must map verbs to gate files");
  if (!found->is_object()) return refused;
  for (const auto& [verb, gate] : found->items()) {
    if (!gate.is_string()) return refused;
    gates.emplace(verb, gate.get<std::string>());
  }
  return {};
}

}  // namespace

Result<Knobs> parse_knobs(std::string_view json_text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails on the next line. An empty file fails the same way.
  json control = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (!control.is_object()) return fail("the control file is not a JSON object");
  Knobs knobs;
  if (auto verbs = control.find("fail"); verbs != control.end()) {
    if (!verbs->is_array()) return fail("\"fail\" must be a list of verbs");
    for (const auto& verb : *verbs) {
      if (!verb.is_string()) return fail("\"fail\" must be a list of verbs");
      knobs.failing_verbs.insert(verb.get<std::string>());
    }
  }
  if (auto delays = control.find("delay_ms"); delays != control.end()) {
    if (!delays->is_object()) return fail("\"delay_ms\" must map verbs to milliseconds");
    for (const auto& [verb, ms] : delays->items()) {
      // Only non-negative integers pass, so -5 and 1.5 are refused.
      if (!ms.is_number_unsigned()) return fail("\"delay_ms\" must map verbs to milliseconds");
      knobs.delays.emplace(verb, std::chrono::milliseconds(ms.get<std::uint64_t>()));
    }
  }
  QUORL_TRY(parse_gates(control, "hold", knobs.gates));
  QUORL_TRY(parse_gates(control, "hold_after", knobs.gates_after));
  if (auto form = control.find("info"); form != control.end()) {
    if (!form->is_string()) return fail("\"info\" must name a report form");
    auto named = report_form_named(form->get<std::string>());
    if (!named) return fail(named.error());
    knobs.report_form = *named;
  }
  return knobs;
}

Result<Knobs> load_knobs() {
  const char* path = std::getenv(std::string(kControlVariable).c_str());
  if (!path || !*path) return Knobs{};
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened means no faults, the same as an unset variable. Only a readable
  // file with bad content is an error.
  if (!file) return Knobs{};
  std::ostringstream text;
  text << file.rdbuf();
  auto knobs = parse_knobs(text.str());
  if (!knobs) return fail(std::string(path) + ": " + knobs.error());
  return knobs;
}

}  // namespace quorl::disk_image
