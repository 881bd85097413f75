#include "account/envelope.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "account/account_messages.h"
#include "support/uuid.h"

namespace quorl::account {
namespace {

bool is_text_member(const json& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string();
}

bool has_form(const json& envelope, DataForm form) {
  auto found = envelope.find("data");
  const bool present = found != envelope.end();
  switch (form) {
    case DataForm::Any:
      return present;
    case DataForm::NullOrAbsent:
      return !present || found->is_null();
    case DataForm::Boolean:
      return present && found->is_boolean();
    case DataForm::Token:
      return present && found->is_object() && is_text_member(*found, "access_token");
    case DataForm::Profile:
      return present && found->is_object() && is_text_member(*found, "sub") &&
             is_text_member(*found, "displayName") && is_text_member(*found, "email");
    case DataForm::Binding:
      return present && found->is_object() && is_text_member(*found, "id") &&
             uuid::parse(found->at("id").get_ref<const std::string&>()).has_value();
  }
  return false;
}

bool is_int32(const json& code) {
  if (code.is_number_unsigned())
    return code.get<std::uint64_t>() <=
           static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  if (code.is_number_integer()) {
    auto value = code.get<std::int64_t>();
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
  }
  return false;  // a fraction, even 0.0, is no integer
}

}  // namespace

std::optional<json> parse_strict_json(std::string_view text) {
  // The JSON library skips a byte-order mark that a strict reader refuses.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The library keeps the last of two equal member names; a member given twice must fail.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second)
          duplicate = true;
        break;
      default:
        break;
    }
    return true;
  };
  json value = json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  if (value.is_discarded() || duplicate) return std::nullopt;
  return value;
}

Result<json> decode_envelope(const HttpAnswer& answer, DataForm form) {
  if (answer.status == 401 || answer.status == 403) return fail(std::string(kSignInExpired));
  if (answer.status < 200 || answer.status > 299) return fail(std::string(kCannotReachService));
  if (!answer.body) return fail(std::string(kInvalidAnswer));
  auto envelope = parse_strict_json(*answer.body);
  if (!envelope || !envelope->is_object()) return fail(std::string(kInvalidAnswer));
  auto code = envelope->find("code");
  if (code == envelope->end() || !is_int32(*code) || !has_form(*envelope, form))
    return fail(std::string(kInvalidAnswer));
  if (code->get<std::int64_t>() != 0) return fail(std::string(kInvalidAnswer));
  auto data = envelope->find("data");
  return data == envelope->end() ? json(nullptr) : *data;
}

}  // namespace quorl::account
