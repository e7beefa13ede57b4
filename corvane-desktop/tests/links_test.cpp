// SPDX-License-Identifier: MIT
// Link opening: only web addresses reach the system's handler, app links
// only when their app is installed.
#include "corvane/desktop/links.hpp"

#include <gtest/gtest.h>

namespace corvane::desktop {
namespace {

TEST(LinkOpening, OnlyWebAddressesAreOpened) {
  std::vector<std::string> opened;
  Opener opener = [&](std::string_view target) -> std::expected<void, std::string> {
    opened.emplace_back(target);
    return {};
  };
  SchemeCheck none = [](std::string_view) { return false; };
  for (std::string_view bad : {"ftp://x.org/f", "mailto:a@b.c", "javascript:alert(1)", "not a url",
                               "https://", "file:///etc/passwd", "corvane://join/x"}) {
    auto result = open_link(bad, false, opener, none);
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error().code(), "BAD_LINK") << bad;
  }
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(open_link("https://t.me/corvane", false, opener, [](std::string_view) { return true; }));
  ASSERT_TRUE(open_link("https://t.me/corvane", true, opener, none));
  ASSERT_TRUE(open_link("https://t.me/corvane", true, opener, [](std::string_view s) { return s == "tg"; }));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://t.me/corvane", "https://t.me/corvane",
                                              "tg://resolve?domain=corvane"}));

  auto failing = open_link(
      "http://example.com", false,
      [](std::string_view) -> std::expected<void, std::string> {
        return std::unexpected(std::string("no browser"));
      },
      none);
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().code(), "IO_ERROR");
}

TEST(LinkOpening, TelegramAppLinks) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"https://t.me/corvane", "tg://resolve?domain=corvane"},
      {"https://www.t.me/corvane/42", "tg://resolve?domain=corvane&post=42"},
      {"https://t.me/bot?start=abc", "tg://resolve?domain=bot&start=abc"},
      {"https://t.me/+AbC-12", "tg://join?invite=AbC-12"},
      {"https://telegram.me/joinchat/XyZ", "tg://join?invite=XyZ"},
      {"https://t.me/addstickers/Cats", "tg://addstickers?set=Cats"},
      {"https://example.com/corvane", std::nullopt},
      {"https://t.me/", std::nullopt},
      {"https://t.me/a/b/c", std::nullopt},
  };
  for (const auto& [url, app] : cases) EXPECT_EQ(telegram_app_link(url), app) << url;
  EXPECT_FALSE(resolve_app_link("https://example.com", [](std::string_view) { return true; }));
}

TEST(LinkOpening, ModeIsReadInItsExactSpelling) {
  EXPECT_EQ(base::codec::decode_arg<settings::LinkOpening>(nlohmann::json("ask")),
            settings::LinkOpening::Ask);
  EXPECT_EQ(base::codec::decode_arg<settings::LinkOpening>(nlohmann::json("App")).error(),
            "unknown variant `App`, expected one of `app`, `ask`, `browser`");
  EXPECT_EQ(base::codec::decode_arg<settings::LinkOpening>(nlohmann::json(3)).error(),
            "invalid type: integer `3`, expected string or map");
}

}  // namespace
}  // namespace corvane::desktop
