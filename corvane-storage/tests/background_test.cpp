// SPDX-License-Identifier: MIT
#include "corvane/storage/background.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/crypto.hpp"
#include "corvane/testing/data_folder_test.hpp"

namespace corvane::storage {
namespace {

using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

class BackgroundTest : public testing::DataFolderTest {
 protected:
  std::vector<std::string> stored() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(base::backgrounds_dir()))
      names.push_back(e.path().filename());
    return names;
  }
  fs::path picked(const std::string& name, std::string_view content) const {
    const fs::path p = base::cache_dir() / "picked" / name;
    write_file(p, content);
    return p;
  }
};

// The data address of the stored picture is written by the platform's encoder.
TEST(Base64, Rfc4648Vectors) {
  for (auto [in, out] : {std::pair{"", ""},
                         {"f", "Zg=="},
                         {"fo", "Zm8="},
                         {"foo", "Zm9v"},
                         {"foob", "Zm9vYg=="},
                         {"fooba", "Zm9vYmE="},
                         {"foobar", "Zm9vYmFy"},
                         {"\xff\xfe", "//4="}}) {
    const std::string_view s(in);
    EXPECT_EQ(platform::crypto::base64_encode({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}),
              out)
        << in;
  }
}

TEST_F(BackgroundTest, CopyReplacesTheEarlierBackgroundAndLeavesOtherFiles) {
  write_file(base::backgrounds_dir() / "keep.txt", "mine");
  ASSERT_TRUE(copy_background_image(picked("old.gif", "GIF").string()).has_value());
  auto stored_path = copy_background_image(picked("Photo.JPEG", "JPEG").string());
  ASSERT_TRUE(stored_path.has_value());
  EXPECT_EQ(*stored_path, (base::backgrounds_dir() / "background.jpeg").string());
  EXPECT_THAT(stored(), ::testing::UnorderedElementsAre("keep.txt", "background.jpeg"));
  EXPECT_EQ(stored_background_path(), *stored_path);
  EXPECT_EQ(get_background_image_path(), *stored_path);
  EXPECT_EQ(get_background_image_base64().value(), "data:image/jpeg;base64,SlBFRw==");

  ASSERT_TRUE(delete_background_image().has_value());
  EXPECT_THAT(stored(), ::testing::ElementsAre("keep.txt"));
  EXPECT_EQ(stored_background_path(), std::nullopt);
  EXPECT_TRUE(get_background_image_path().is_null());
  EXPECT_TRUE(get_background_image_base64().value().is_null());
  EXPECT_TRUE(delete_background_image().has_value());
}

TEST_F(BackgroundTest, RefusesMissingSourcesAndOtherFormats) {
  const std::string missing = (base::cache_dir() / "nope.bmp").string();
  EXPECT_EQ(copy_background_image(missing).error().text, "Source file does not exist: " + missing);
  EXPECT_EQ(copy_background_image(picked("image.bmp", "BM").string()).error().text,
            "Invalid image format: bmp. Supported: png, jpg, jpeg, webp, gif");
  EXPECT_EQ(copy_background_image(picked("noext", "x").string()).error().text,
            "Invalid image format: . Supported: png, jpg, jpeg, webp, gif");
  EXPECT_TRUE(fs::is_empty(base::backgrounds_dir()));
}

TEST_F(BackgroundTest, StoredFilesPlacedByHand) {
  write_file(base::backgrounds_dir() / "background.PNG", "");
  EXPECT_EQ(get_background_image_base64().value(), "data:application/octet-stream;base64,");
  // Choosing the stored file itself keeps one background, under the lower-case name.
  const fs::path upper = base::backgrounds_dir() / "background.PNG";
  write_file(upper, "png bytes");
  auto stored_path = copy_background_image(upper.string());
  ASSERT_TRUE(stored_path.has_value()) << stored_path.error().display();
  EXPECT_THAT(stored(), ::testing::ElementsAre("background.png"));
  EXPECT_EQ(read_file(*stored_path), "png bytes");
  ASSERT_TRUE(copy_background_image(*stored_path).has_value());
  EXPECT_EQ(read_file(*stored_path), "png bytes");
}

}  // namespace
}  // namespace corvane::storage
