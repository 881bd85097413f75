/*
 * Command-line settings for the browser helper; defaults match the account service's built-in test
 * account.
 */
#pragma once

#include <string>

namespace quorl::standin::browser {

struct Options {
  std::string url;
  std::string mode = "normal";
  bool then_good = false;
  std::string log;
  std::string email = "tester@quorl.test";
  std::string password = "quorl-test-pass";
  int piece_delay_ms = 100;
  std::string ca;
};

}  // namespace quorl::standin::browser
