#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "harness/samples.h"
#include "support/result.h"

namespace quorl::bench {

// Every benchmark prints aligned lines "<bench>  <label>  <value>", so that one run of all of
// them reads as one table.
void print_line(std::string_view bench, std::string_view label, std::string_view value);

// "0.123 ms" below one second, "1.234 s" above.
std::string milliseconds(Duration duration);
// "1.234 µs"
std::string microseconds(Duration duration);
// "1.18x"
std::string times(double ratio);
// "1.18x (target ≤ 1.2x: met)": the ratio against the largest ratio the target allows.
std::string times_against(double ratio, double target);
// "0.123 ms (target < 0.2 ms: met)"
std::string milliseconds_against(Duration duration, Duration target);
// "12345 calls/s"
std::string per_second(double count, Duration elapsed, std::string_view unit);
// "12345 calls/s (target ≥ 10000 calls/s: met)"
std::string per_second_against(double count, Duration elapsed, std::string_view unit,
                               double target);

// A benchmark that could not measure says why on standard error; answers the process's status.
int finish(std::string_view bench, const Status& measured);

// The whole of a benchmark's main: writes to a process that went away fail instead of ending
// this one, then `measure` runs and its outcome is reported as by finish.
int run_benchmark(std::string_view bench, const std::function<Status()>& measure);

}  // namespace quorl::bench
