// SPDX-License-Identifier: MIT
#include "corvane/instances/groups.hpp"

#include <gtest/gtest.h>

#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

using namespace testing;

TEST(GroupsTest, PositionsNamesAndMemberships) {
  reset_instances();
  EXPECT_TRUE(list_instance_groups()->empty());
  auto first = create_instance_group("  Survival \t");
  auto second = create_instance_group("Modded");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "Survival");
  EXPECT_EQ(first->sort_order, 0);
  EXPECT_EQ(second->sort_order, 1);
  EXPECT_EQ(create_instance_group("   ").error().text, "Group name cannot be empty");
  ASSERT_TRUE(delete_instance_group(second->id).has_value());
  EXPECT_EQ(create_instance_group("Again")->sort_order, 1);

  insert_row("a", "/x/a");
  insert_row("bb", "/x/b");
  ASSERT_TRUE(set_instance_group_membership(first->id, "a", true));
  ASSERT_TRUE(set_instance_group_membership(first->id, "a", true));
  ASSERT_TRUE(set_instance_group_membership(first->id, "bb", true));
  EXPECT_EQ(set_instance_group_membership(first->id, "nobody", true).error().code(), "DATABASE_ERROR");
  auto groups = list_instance_groups();
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].instance_ids, (std::vector<std::string>{"a", "bb"}));
  EXPECT_TRUE((*groups)[1].instance_ids.empty());
  ASSERT_TRUE(set_instance_group_membership(first->id, "a", false));
  ASSERT_TRUE(set_instance_group_membership(first->id, "a", false));
  EXPECT_EQ(list_instance_groups()->front().instance_ids, std::vector<std::string>{"bb"});

  ASSERT_TRUE(rename_instance_group(first->id, "Survival"));
  EXPECT_EQ(rename_instance_group("missing", "x").error().text, "Instance group 'missing' not found");
  EXPECT_EQ(delete_instance_group("missing").error().code(), "NOT_FOUND");
}

}  // namespace
}  // namespace corvane::instances
