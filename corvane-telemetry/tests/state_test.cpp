// SPDX-License-Identifier: MIT
#include "corvane/telemetry/state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/settings/store.hpp"
#include "corvane/telemetry/attribution.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::telemetry {
namespace {

using namespace std::chrono_literals;

class PageEvents final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    events.push_back(std::string(name) + " " + payload_json);
  }
  std::vector<std::string> events;
};

class TelemetryState : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    corvane::testing::exec_sql("DELETE FROM settings");
    set_telemetry_online(nullptr, std::nullopt);
    release_first_report();
    (void)telemetry_wakeup().wait_for(0s);
  }
};

TEST_F(TelemetryState, FirstReportCountsAsSentOnceTheLedgerHasACohort) {
  EXPECT_EQ(load_telemetry_ledger(), Ledger{});
  EXPECT_FALSE(privacy_state().first_report_sent);
  ASSERT_TRUE(settings::set_setting("telemetry_ledger", "not json"));
  EXPECT_EQ(load_telemetry_ledger(), Ledger{});
  ASSERT_TRUE(settings::set_setting("telemetry_ledger", R"({"last_day":"2025-03-01"})"));
  EXPECT_EQ(load_telemetry_ledger().last_day, "2025-03-01");
  EXPECT_FALSE(privacy_state().first_report_sent);

  const Ledger ledger{"2025-03-01", "2025-03-02", "2025-W09", "2025-03"};
  ASSERT_TRUE(save_telemetry_ledger(ledger));
  EXPECT_EQ(
      *settings::get_setting("telemetry_ledger").value(),
      R"({"cohort":"2025-03-01","last_day":"2025-03-02","last_week":"2025-W09","last_month":"2025-03"})");
  EXPECT_EQ(load_telemetry_ledger(), ledger);
  EXPECT_TRUE(privacy_state().first_report_sent);
}

TEST_F(TelemetryState, OnlineCountReachesThePageOnlyWhenItChanges) {
  PageEvents page;
  set_telemetry_online(&page, std::nullopt);
  set_telemetry_online(&page, 5u);
  EXPECT_EQ(privacy_state().online, 5u);
  set_telemetry_online(&page, 5u);
  set_telemetry_online(&page, 7u);
  set_telemetry_online(&page, std::nullopt);
  set_telemetry_online(&page, std::nullopt);
  EXPECT_EQ(page.events,
            (std::vector<std::string>{R"(telemetry-online {"online":5})", R"(telemetry-online {"online":7})",
                                      R"(telemetry-online {"online":null})"}));
  EXPECT_EQ(privacy_state().online, std::nullopt);
}

TEST_F(TelemetryState, TheFirstReportIsHeldUntilThePageReleasesIt) {
  EXPECT_FALSE(first_report_held_until());
  const auto before = std::chrono::steady_clock::now();
  hold_first_report();
  auto held = first_report_held_until();
  ASSERT_TRUE(held);
  EXPECT_GE(*held, before + kFirstReportHold);
  EXPECT_LE(*held, std::chrono::steady_clock::now() + kFirstReportHold);

  release_first_report();
  EXPECT_FALSE(first_report_held_until());
  // The release wakes the statistics task once, however often it came.
  release_first_report();
  EXPECT_TRUE(telemetry_wakeup().wait_for(0s));
  EXPECT_FALSE(telemetry_wakeup().wait_for(1ms));
}

}  // namespace
}  // namespace corvane::telemetry
