// SPDX-License-Identifier: MIT
#include "corvane/platform/system.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "corvane/platform/credential_store.hpp"
#include "corvane/testing/files.hpp"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PlatformLocale, PrimaryLanguageOfLocaleNames) {
  struct Case {
    const char* locale;
    const char* language;
  } cases[] = {{"ru_RU.UTF-8", "ru"},     {"en_US", "en"}, {"de", "de"},
               {"PT_br.utf8@euro", "pt"}, {"C", ""},       {"POSIX", ""},
               {"C.UTF-8", ""},           {"", ""},        {"1x_YY", ""}};
  for (const auto& c : cases) EXPECT_EQ(primary_language_of_locale(c.locale), c.language) << c.locale;
}

TEST(PlatformLocale, LocaleVariablesInOrderOfPrecedence) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", "ru_RU.UTF-8");
  ScopedEnv lang("LANG", "en_GB.UTF-8");
  EXPECT_EQ(user_interface_language(), "ru");
  {
    ScopedEnv override_all("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(user_interface_language(), "de");
  }
  ScopedEnv no_messages("LC_MESSAGES", nullptr);
  EXPECT_EQ(user_interface_language(), "en");
  ScopedEnv no_lang("LANG", nullptr);
  EXPECT_EQ(user_interface_language(), "");
}

TEST(PlatformMachineId, ReadsTrimmedIdAndRejectsMissingOrEmptyFiles) {
  const corvane::testing::TempDir dir;
  std::ofstream(dir / "machine-id") << "  3d1219c7c4c5404aaa1f6d2a48adfda4\n";
  std::ofstream(dir / "empty") << "\n";
  auto id = machine_guid(dir / "machine-id");
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(*id, "3d1219c7c4c5404aaa1f6d2a48adfda4");
  EXPECT_FALSE(machine_guid(dir / "empty").has_value());
  auto missing = machine_guid(dir / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("missing"), std::string::npos);
}

TEST(PlatformCredentialStore, WithoutSessionBusTheStoreIsUnavailable) {
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  auto store = make_secret_service_store(std::chrono::milliseconds(200));
  auto entry = store->open("corvane", "__test_availability__");
  ASSERT_FALSE(entry.has_value());
  EXPECT_EQ(entry.error(), "no D-Bus session bus");
}

TEST(PlatformCredentialStore, UnreachableBusFailsInsteadOfHanging) {
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
  auto store = make_secret_service_store(std::chrono::milliseconds(200));
  EXPECT_FALSE(store->open("corvane", "__test_availability__").has_value());
}

}  // namespace
}  // namespace corvane::platform
