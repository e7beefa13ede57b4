// SPDX-License-Identifier: MIT
#include "corvane/instances/images.hpp"

#include <gtest/gtest.h>

#include "corvane/base/paths.hpp"
#include "instances_fixture.hpp"

namespace corvane::instances {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class InstanceImages : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_instances();
    dir_ = base::instances_dir() / "pic";
    fs::create_directories(dir_);
    testing::insert_row("pic", dir_.string());
  }

  // The picture files of the folder, in lookup order.
  std::vector<std::string> pictures() {
    std::vector<std::string> out;
    for (const auto ext : kImageExtensions) {
      if (fs::exists(dir_ / ("instance_icon." + std::string(ext)))) out.push_back(std::string(ext));
    }
    return out;
  }

  fs::path dir_;
  TempDir chosen_;
};

TEST_F(InstanceImages, LookupFollowsTheExtensionOrderAndSettingLeavesOnlyThePng) {
  auto none = get_instance_image("pic");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  write_file(dir_ / "instance_icon.webp", "webp");
  write_file(dir_ / "instance_icon.jpg", "jpg");
  auto found = get_instance_image("pic");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (dir_ / "instance_icon.jpg").string());

  // A JPEG keeps its bytes under the png name; nothing is converted.
  write_file(chosen_ / "photo.jpeg", "\xFF\xD8\xFF jpeg bytes");
  ASSERT_TRUE(set_instance_image("pic", (chosen_ / "photo.jpeg").string()));
  EXPECT_EQ(pictures(), std::vector<std::string>{"png"});
  EXPECT_EQ(read_file(dir_ / "instance_icon.png"), "\xFF\xD8\xFF jpeg bytes");
  EXPECT_EQ(*get_instance_image("pic"), (dir_ / "instance_icon.png").string());

  ASSERT_TRUE(remove_instance_image("pic"));
  EXPECT_TRUE(pictures().empty());
  EXPECT_FALSE(get_instance_image("pic")->has_value());
  ASSERT_TRUE(remove_instance_image("pic"));
}

TEST_F(InstanceImages, TheSizeLimitIsTenMebibytesInclusive) {
  write_file(dir_ / "instance_icon.webp", "old");
  write_file(chosen_ / "too-big.png", std::string(kMaxImageBytes + 1, 'x'));
  auto refused = set_instance_image("pic", (chosen_ / "too-big.png").string());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, base::ErrorKind::InvalidConfig);
  EXPECT_EQ(refused.error().text, "Image file is too large (max 10MB)");
  EXPECT_EQ(pictures(), std::vector<std::string>{"webp"});

  write_file(chosen_ / "limit.png", std::string(kMaxImageBytes, 'x'));
  ASSERT_TRUE(set_instance_image("pic", (chosen_ / "limit.png").string()));
  EXPECT_EQ(fs::file_size(dir_ / "instance_icon.png"), kMaxImageBytes);
  EXPECT_EQ(pictures(), std::vector<std::string>{"png"});
}

TEST_F(InstanceImages, AFailedChoiceKeepsTheCurrentPicture) {
  write_file(dir_ / "instance_icon.jpg", "current");
  for (const fs::path& bad : {chosen_ / "missing.png", chosen_.path()}) {
    auto failed = set_instance_image("pic", bad.string());
    ASSERT_FALSE(failed.has_value()) << bad;
    EXPECT_EQ(failed.error().kind, base::ErrorKind::Io) << bad;
    EXPECT_EQ(pictures(), std::vector<std::string>{"jpg"}) << bad;
    EXPECT_EQ(read_file(dir_ / "instance_icon.jpg"), "current");
  }
  // No stray copies are left in the instance folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(InstanceImages, ChoosingTheInstancesOwnPictureKeepsItsBytes) {
  write_file(dir_ / "instance_icon.jpg", "own picture");
  ASSERT_TRUE(set_instance_image("pic", (dir_ / "instance_icon.jpg").string()));
  EXPECT_EQ(pictures(), std::vector<std::string>{"png"});
  EXPECT_EQ(read_file(dir_ / "instance_icon.png"), "own picture");
}

TEST_F(InstanceImages, UnknownInstanceIsRefusedByEveryCommand) {
  write_file(chosen_ / "a.png", "a");
  EXPECT_EQ(set_instance_image("nope", (chosen_ / "a.png").string()).error().kind,
            base::ErrorKind::InstanceNotFound);
  EXPECT_EQ(get_instance_image("nope").error().kind, base::ErrorKind::InstanceNotFound);
  EXPECT_EQ(remove_instance_image("nope").error().kind, base::ErrorKind::InstanceNotFound);
}

}  // namespace
}  // namespace corvane::instances
