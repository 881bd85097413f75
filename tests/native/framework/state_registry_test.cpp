/*
 * Checks that StateRegistry holds one shared_ptr per type: get<T> returns the very pointer handed
 * to manage, or null for a type never managed, and a second manage call for a type already held
 * leaves the first value in place.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app.h"

namespace quorl::fw {
namespace {

struct First {
  int value = 0;
};
struct Second {
  std::string text;
};

TEST(StateRegistryTest, KeepsOneValuePerTypeAndHandsOutTheSameInstance) {
  StateRegistry states;
  auto first = std::make_shared<First>(First{1});
  states.manage(first);
  states.manage(std::make_shared<Second>(Second{"two"}));

  EXPECT_EQ(states.get<First>(), first);
  ASSERT_NE(states.get<Second>(), nullptr);
  EXPECT_EQ(states.get<Second>()->text, "two");
  // A write through get's pointer shows up in first, so the registry shares the object rather than
  // holding one of its own.
  states.get<First>()->value = 5;
  EXPECT_EQ(first->value, 5);
}

TEST(StateRegistryTest, UnmanagedTypeIsNullAndAManagedValueIsNeverReplaced) {
  StateRegistry states;
  EXPECT_EQ(states.get<First>(), nullptr);
  auto original = std::make_shared<First>(First{1});
  states.manage(original);
  states.manage(std::make_shared<First>(First{2}));
  EXPECT_EQ(states.get<First>(), original);
}

}  // namespace
}  // namespace quorl::fw
