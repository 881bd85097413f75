#include "memory/memory_reader.h"

#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "app/main_window.h"
#include "memory/memory_messages.h"
#include "memory/output_lines.h"
#include "memory/service_line.h"

namespace quorl::memory {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

void memory_reader(ReaderParts parts) {
  std::string closing_text(kServiceClosed);
  bool startup_used = false;

  read_lines(parts.output.get(), parts.max_line_bytes, [&](std::string_view line) {
    ServiceLine classified = classify_line(line);
    std::visit(
        Overloaded{
            [&](ReadySignal) {
              if (startup_used) return;
              startup_used = true;
              parts.startup->send(Status{});
            },
            [&](ServiceReply& reply) { parts.requests->deliver(reply.id, std::move(reply.reply)); },
            [&](ServiceEvent& event) {
              parts.app->emit_to(app::kMainWindow, event.name, event.payload);
            },
            [&](ClosingText& text) { closing_text = std::move(text.text); },
            [](IgnoredLine) {},
        },
        classified);
  });

  if (!startup_used) parts.startup->send(fail(closing_text));
  parts.requests->close(closing_text);
  parts.app->emit_to(app::kMainWindow, "memory-disconnected", nullptr);
  parts.output.reset();
  // The output can end while the process lives (an over-long line, a read error). Without
  // this, such a service would keep running with nobody able to reach it; with its input
  // closed it finishes, and the next request starts a fresh one.
  parts.input->close();
}

}  // namespace

Status start_memory_reader(ReaderParts parts) {
  try {
    std::thread(memory_reader, std::move(parts)).detach();
  } catch (const std::system_error& error) {
    return fail(std::string(kServiceCannotStart) + error.what());
  }
  return {};
}

}  // namespace quorl::memory
