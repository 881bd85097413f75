/*
 * Turns an HTTP answer from the account service into its `data` value or a failure. Checks run in
 * a fixed order: the status first, then a strict JSON object, then an int32 `code`, then the shape
 * `data` must have. Only a code of 0 succeeds.
 */
#include "account/envelope.h"

#include <cstdint>
#include <limits>
#include <string>

#include "account/account_messages.h"
#include "support/json_reader.h"
#include "support/uuid.h"

namespace quorl::account {
namespace {

bool is_text_member(const json& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string();
}

// Checks only the shape. For example, Binding needs a text "id" that parses as a UUID; other
// members are ignored.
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
  // Unsigned values are accepted up to the int32 maximum.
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

ServiceResult<json> decode_envelope(const HttpAnswer& answer, DataForm form) {
  // 401 and 403 are tested before the 2xx range check, so they keep their own failure kind.
  if (answer.status == 401 || answer.status == 403)
    return std::unexpected(ServiceFailure(std::string(kSignInExpired), FailureKind::SignInExpired));
  if (answer.status < 200 || answer.status > 299) return fail(kCannotReachService);
  // `send` leaves the body empty whenever the transfer did not finish, for example when it passed
  // the body cap.
  if (!answer.body) return fail(kInvalidAnswer);
  auto envelope = read_json(*answer.body, JsonRules::Strict);
  if (!envelope || !envelope->is_object()) return fail(kInvalidAnswer);
  auto code = envelope->find("code");
  if (code == envelope->end() || !is_int32(*code) || !has_form(*envelope, form))
    return fail(kInvalidAnswer);
  // `get` is exact here because `is_int32` has passed.
  if (code->get<std::int64_t>() != 0) return fail(kInvalidAnswer);
  auto data = envelope->find("data");
  // Absent `data` can only get this far under NullOrAbsent, and it is answered as null.
  return data == envelope->end() ? json(nullptr) : *data;
}

}  // namespace quorl::account
