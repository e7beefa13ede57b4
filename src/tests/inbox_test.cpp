// SPDX-License-Identifier: MIT
#include "inbox/inbox.hpp"

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(NoteTarget, IdsAreCutToTheirFirst128Characters) {
  struct Case {
    std::string id;
    std::string kept;
  };
  const Case cases[] = {
      {repeat("a", 200), repeat("a", 128)},
      {repeat("a", 128), repeat("a", 128)},
      {"", ""},
      {repeat("ж", 128), repeat("ж", 128)},  // 256 bytes, 128 characters
      {repeat("ж", 129), repeat("ж", 128)},
      {repeat("a", 127) + "🙂🙂", repeat("a", 127) + "🙂"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::get<TargetInstance>(cap_note_target(TargetInstance{c.id})).instance_id, c.kept);
    EXPECT_EQ(std::get<TargetCoopRoom>(cap_note_target(TargetCoopRoom{c.id})).session_id, c.kept);
  }
  for (const Target& plain : {Target{TargetWindow{}}, Target{TargetInbox{}}, Target{TargetTransfers{}}}) {
    EXPECT_EQ(cap_note_target(plain).index(), plain.index());
  }
}

}  // namespace
}  // namespace corvane::app
