#include "service_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "dispatch.h"

namespace memory_standin {
namespace {

// Replaces every "{id}" with the id's JSON text: with id 7, {"id":{id}} becomes {"id":7}. The next
// search starts after the inserted text, so an id whose text contains the placeholder is not
// replaced again.
std::string with_id(std::string line, const json& id) {
  const std::string placeholder = "{id}";
  const std::string text = id.dump();
  for (auto at = line.find(placeholder); at != std::string::npos;
       at = line.find(placeholder, at + text.size()))
    line.replace(at, placeholder.size(), text);
  return line;
}

// Dumps on one line. Invalid UTF-8 is replaced instead of throwing, so each reply or event stays a
// single output line.
std::string compact(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

ServiceLoop::ServiceLoop(Scenario scenario, Store& store, StandinLog& log)
    : scenario_(std::move(scenario)), store_(store), log_(log) {
  sigset_t held_signal;
  sigemptyset(&held_signal);
  sigaddset(&held_signal, SIGUSR1);
  // SIGUSR1 arrivals become readable on this descriptor, which run polls alongside standard input.
  signal_fd_ = ::signalfd(-1, &held_signal, SFD_CLOEXEC);
  // The start lines are an ordinary scheduled entry. The start delay and exitAfterStart therefore
  // go through the same path as delayed replies.
  scheduled_.push_back({Clock::now() + std::chrono::milliseconds(scenario_.start_delay_ms),
                        scenario_.start_lines, scenario_.exit_after_start});
}

void ServiceLoop::write_lines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    std::string text = line + "\n";
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
      // An interrupted write is retried, and a partial write loops on the remaining bytes.
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        // The client stopped listening; a real service would carry on until its input ends.
        log_.record({{"outputClosed", true}});
        // Any other failure drops this line and the rest of this batch. Later calls still try to
        // write.
        return;
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
}

std::vector<std::string> ServiceLoop::reply_lines(std::string_view method, const json& id,
                                                  const json& args, const MethodScenario* knobs) {
  // Knobs take precedence in this order: literal lines, noReply, error, result, then exit. The
  // real method runs only when none of them applies, and an exit knob without lines produces no
  // reply.
  if (knobs && !knobs->lines.empty()) {
    std::vector<std::string> lines;
    for (const auto& line : knobs->lines) lines.push_back(with_id(line, id));
    return lines;
  }
  if (knobs && knobs->no_reply) return {};
  if (knobs && knobs->error) return {compact({{"id", id}, {"error", *knobs->error}})};
  if (knobs && knobs->result) return {compact({{"id", id}, {"result", *knobs->result}})};
  if (knobs && knobs->exit_status) return {};

  // The store sees the request's id only while dispatch runs. It is reset to null before the
  // events are collected.
  store_.request_id = id;
  MethodOutcome outcome = dispatch(store_, method, args);
  store_.request_id = nullptr;
  // What the call caused is announced before its reply.
  std::vector<std::string> lines;
  for (const auto& event : store_.take_events()) lines.push_back(compact(event));
  // A method that set answer_later gets only its events now, with no reply. The flag is cleared
  // either way, and an error is still answered at once.
  if (std::exchange(store_.answer_later, false) && !outcome.error) return lines;
  if (outcome.error)
    lines.push_back(compact({{"id", id}, {"error", *outcome.error}}));
  else
    lines.push_back(compact({{"id", id}, {"result", outcome.result.value_or(json())}}));
  return lines;
}

void ServiceLoop::handle_line(std::string_view line) {
  json request = json::parse(line, nullptr, false);
  log_.received(line, request);
  // Lines that do not parse, and lines without an id, are logged but never answered.
  if (!request.is_object() || !request.contains("id")) return;
  auto method_member = request.find("method");
  // A missing or non-string method becomes the empty name. That name still goes through the knob
  // lookup and dispatch.
  std::string method = method_member != request.end() && method_member->is_string()
                           ? method_member->get<std::string>()
                           : std::string();
  json args = request.value("args", json::array());
  auto found = scenario_.methods.find(method);
  const MethodScenario* knobs = found == scenario_.methods.end() ? nullptr : &found->second;

  // Input is closed before answering, so input_ended starts the linger first. The read loop in run
  // then handles no further buffered lines.
  if (knobs && knobs->close_input) {
    ::close(STDIN_FILENO);
    input_ended();
  }
  auto lines = reply_lines(method, request["id"], args, knobs);
  auto delay = std::chrono::milliseconds(knobs ? knobs->delay_ms : 0);
  // hold wins over exit and delay. An exit entry is scheduled even with zero delay, so that
  // write_due writes its lines and then returns the status.
  if (knobs && knobs->hold) {
    held_.push_back(std::move(lines));
  } else if (knobs && knobs->exit_status) {
    scheduled_.push_back({Clock::now() + delay, std::move(lines), knobs->exit_status});
  } else if (delay.count() > 0) {
    scheduled_.push_back({Clock::now() + delay, std::move(lines), std::nullopt});
  } else {
    write_lines(lines);
  }
}

void ServiceLoop::input_ended() {
  // Only the first end sets the linger deadline. Later calls change nothing.
  if (!input_open_) return;
  input_open_ = false;
  log_.record({{"inputEnded", true}});
  end_at_ = Clock::now() + std::chrono::milliseconds(scenario_.linger_ms);
}

void ServiceLoop::release_held() {
  signalfd_siginfo info;
  (void)::read(signal_fd_, &info, sizeof info);
  // Newest first, so the client sees replies out of order; logged once they are written.
  for (auto lines = held_.rbegin(); lines != held_.rend(); ++lines) write_lines(*lines);
  log_.record({{"released", held_.size()}});
  held_.clear();
}

std::optional<int> ServiceLoop::write_due() {
  auto now = Clock::now();
  // The stable sort keeps entries with equal due times in the order they were scheduled.
  std::stable_sort(scheduled_.begin(), scheduled_.end(),
                   [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
  while (!scheduled_.empty() && scheduled_.front().due <= now) {
    auto due = std::move(scheduled_.front());
    scheduled_.erase(scheduled_.begin());
    write_lines(due.lines);
    // An exit entry stops the loop right after its own lines, and entries after it stay unwritten.
    if (due.exit_status) return due.exit_status;
  }
  return std::nullopt;
}

void ServiceLoop::run_store_timers() {
  store_.run_due(Clock::now());
  std::vector<std::string> lines;
  for (const auto& event : store_.take_events()) lines.push_back(compact(event));
  write_lines(lines);
}

// The wait runs until the earliest of the linger end, the scheduled lines and the store's timers,
// and -1 waits for input or a signal alone. A deadline already past gives 0, and waits are capped
// at 60 s. For example, a timer 90 s away wakes the loop at 60 s, and the wait is then recomputed.
int ServiceLoop::poll_timeout_ms() const {
  std::optional<Clock::time_point> next = end_at_;
  for (const auto& item : scheduled_)
    if (!next || item.due < *next) next = item.due;
  if (auto timer = store_.next_due(); timer && (!next || *timer < *next)) next = timer;
  if (!next) return -1;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

int ServiceLoop::run() {
  char buffer[65536];
  for (;;) {
    // The order each turn is: due lines (which may exit), the linger check, the store's timers,
    // then poll.
    if (auto status = write_due()) return *status;
    if (end_at_ && Clock::now() >= *end_at_) return 0;
    run_store_timers();

    pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = {signal_fd_, POLLIN, 0};
    if (input_open_) fds[count++] = {STDIN_FILENO, POLLIN, 0};
    if (::poll(fds, count, poll_timeout_ms()) < 0) {
      if (errno == EINTR) continue;
      // A poll failure other than an interruption ends the loop with status 70.
      return 70;
    }
    if (fds[0].revents & POLLIN) release_held();
    // Input is skipped once it has ended. Any revents on it, hang-up included, leads to a read
    // that reports the end.
    if (count < 2 || fds[1].revents == 0) continue;

    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // End of file or a read error ends input. The loop keeps running until the linger deadline.
    if (got <= 0) {
      input_ended();
      continue;
    }
    pending_input_.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    // Only complete lines are handled. A trailing partial line stays in pending_input_ for the
    // next read.
    for (auto feed = pending_input_.find('\n', start); feed != std::string::npos;
         feed = pending_input_.find('\n', start)) {
      handle_line(std::string_view(pending_input_).substr(start, feed - start));
      start = feed + 1;
      if (!input_open_) break;
    }
    pending_input_.erase(0, start);
  }
}

}  // namespace memory_standin
