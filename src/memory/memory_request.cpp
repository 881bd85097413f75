#include "memory/memory_request.h"

#include "memory/memory_messages.h"
#include "memory/service_start.h"
#include "volume/vault_state.h"

namespace quorl::memory {
namespace {

// A request whose line went out: what its caller needs to wait for the reply.
struct SentRequest {
  std::shared_ptr<PendingRequests> requests;
  std::uint64_t id = 0;
  std::shared_ptr<ReplyChannel> reply;
};

// Only a check: the volume's read lock is let go at once, so a request never holds up a close.
Status require_unlocked_volume(volume::VaultState& state) {
  auto volume = QUORL_TRY(state.active_volume());
  return {};
}

// A recorded service whose process has ended is dropped, so that a new one can start.
Status forget_ended_service(std::optional<MemoryService>& slot) {
  if (!slot) return {};
  auto ended = QUORL_TRY(slot->has_ended());
  if (ended) {
    slot->input->close();
    slot.reset();
  }
  return {};
}

Result<SentRequest> send_request(fw::AppHandle& app, Memory& memory, std::string_view method,
                                 json args) {
  auto slot = memory.lock();
  if (!slot) return fail(kServiceStateUnavailable);
  auto& service = slot->service();
  QUORL_TRY(forget_ended_service(service));
  if (!service) QUORL_TRY(start_memory_service(app, memory, service));

  // The identifier is used up even when the request is refused below.
  std::uint64_t id = ++service->next_id;
  auto line = QUORL_TRY(request_line(id, method, std::move(args)));
  auto reply = std::make_shared<ReplyChannel>();
  if (!service->input->is_open()) return fail(kServiceClosed);
  QUORL_TRY(service->requests->enter(id, reply));
  if (auto written = service->input->write(line); !written) {
    service->requests->forget(id);
    return fail(written.error());
  }
  return SentRequest{service->requests, id, std::move(reply)};
}

Result<json> await_reply(SentRequest& sent, std::chrono::milliseconds reply_wait) {
  if (auto reply = sent.reply->wait_for(reply_wait)) return std::move(*reply);
  sent.requests->forget(sent.id);
  // A reply handed over just before the request was forgotten still counts.
  if (auto reply = sent.reply->poll()) return std::move(*reply);
  return fail(kNoTimelyReply);
}

}  // namespace

Result<std::string> request_line(std::uint64_t id, std::string_view method, json args) {
  json request = json::object();
  request["args"] = std::move(args);
  request["id"] = id;
  request["method"] = std::string(method);
  // Invalid UTF-8 cannot come from the pages; from elsewhere it is replaced, never thrown.
  std::string line = request.dump(-1, ' ', false, json::error_handler_t::replace);
  if (line.size() > kMaxRequestBytes) return fail(kRequestTooLarge);
  line.push_back('\n');
  return line;
}

Result<json> memory_request(fw::AppHandle& app, Memory& memory, std::string_view method,
                            json args) {
  QUORL_TRY(require_unlocked_volume(memory.volume()));
  auto sent = QUORL_TRY(send_request(app, memory, method, std::move(args)));
  // The service lock is free again: other requests go out while this one waits.
  return await_reply(sent, memory.options().reply_wait);
}

}  // namespace quorl::memory
