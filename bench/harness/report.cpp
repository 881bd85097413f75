/*
 * Formats benchmark results as aligned table lines on standard output, and turns durations, ratios
 * and rates into short text with a met or missed verdict against a target. formatted does the
 * printf work for the value helpers, padded aligns the first two columns, and run_benchmark wraps
 * a benchmark's measuring so that a failure reaches standard error and the exit status.
 */
#include "harness/report.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace quorl::bench {
namespace {

constexpr int kBenchWidth = 12;
constexpr int kLabelWidth = 46;

// printf into a string (the standard library of this compiler has no std::format yet).
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  std::va_list measuring;
  va_copy(measuring, arguments);
  // This pass only measures and works on a copy, because a va_list cannot be used again once
  // vsnprintf has consumed it.
  int size = std::vsnprintf(nullptr, 0, pattern, measuring);
  va_end(measuring);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // The size + 1 covers the terminating null that vsnprintf writes, which std::string keeps just
  // past its last character.
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
  va_end(arguments);
  return text;
}

const char* verdict(bool met) {
  return met ? "met" : "missed";
}

// Pads by characters, not bytes, so labels with "≤" or "µ" stay aligned.
std::string padded(std::string_view text, int width) {
  int characters = 0;
  for (unsigned char byte : text)
    if ((byte & 0xC0) != 0x80) ++characters;
  std::string out(text);
  // Text as wide as the column or wider is left whole, so a long label pushes its value to the
  // right.
  if (characters < width) out.append(static_cast<std::size_t>(width - characters), ' ');
  return out;
}

}  // namespace

void print_line(std::string_view bench, std::string_view label, std::string_view value) {
  std::string line = padded(bench, kBenchWidth) + " " + padded(label, kLabelWidth) + " ";
  line.append(value);
  line.push_back('\n');
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

std::string milliseconds(Duration duration) {
  double ms = static_cast<double>(duration.count()) / 1e6;
  // Durations count nanoseconds, so 1 500 000 000 ns is 1500 ms and prints "1.500 s".
  if (ms >= 1000.0) return formatted("%.3f s", ms / 1000.0);
  return formatted("%.3f ms", ms);
}

std::string microseconds(Duration duration) {
  return formatted("%.3f µs", static_cast<double>(duration.count()) / 1e3);
}

std::string times(double ratio) {
  return formatted("%.2fx", ratio);
}

std::string times_against(double ratio, double target) {
  // %g drops trailing zeros, so a target of 1.0 prints "1x"; a ratio equal to the target counts as
  // met.
  return times(ratio) + formatted(" (target ≤ %gx: %s)", target, verdict(ratio <= target));
}

std::string milliseconds_against(Duration duration, Duration target) {
  return milliseconds(duration) + " (target < " + milliseconds(target) + ": " +
         verdict(duration < target) + ")";
}

std::string per_second(double count, Duration elapsed, std::string_view unit) {
  double seconds = static_cast<double>(elapsed.count()) / 1e9;
  std::string suffix = " " + std::string(unit) + "/s";
  // A zero or negative elapsed time prints "-" instead of dividing by it.
  if (seconds <= 0.0) return "-" + suffix;
  return formatted("%.0f", count / seconds) + suffix;
}

std::string per_second_against(double count, Duration elapsed, std::string_view unit,
                               double target) {
  double seconds = static_cast<double>(elapsed.count()) / 1e9;
  bool met = seconds > 0.0 && count / seconds >= target;
  return per_second(count, elapsed, unit) + formatted(" (target ≥ %.0f ", target) +
         std::string(unit) + "/s: " + verdict(met) + ")";
}

int finish(std::string_view bench, const Status& measured) {
  if (measured) return 0;
  std::string line = std::string(bench) + ": " + measured.error() + "\n";
  std::fputs(line.c_str(), stderr);
  return 1;
}

int run_benchmark(std::string_view bench, const std::function<Status()>& measure) {
  std::signal(SIGPIPE, SIG_IGN);
  return finish(bench, measure());
}

}  // namespace quorl::bench
