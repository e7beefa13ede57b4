// SPDX-License-Identifier: MIT
#include "corvane/telemetry/attribution.hpp"

#include <gtest/gtest.h>

#include <string>

#include "corvane/base/codec/codec.hpp"
#include "corvane/db/pool.hpp"
#include "corvane/settings/store.hpp"
#include "corvane/telemetry/running_clients.hpp"
#include "corvane/telemetry/writes.hpp"
#include "corvane/testing/data_folder.hpp"

namespace corvane::telemetry {
namespace {

namespace codec = base::codec;
using corvane::testing::exec_sql;

std::optional<std::string> stored(const std::string& key) {
  auto value = settings::get_setting(key);
  EXPECT_TRUE(value.has_value());
  return value ? *value : std::nullopt;
}

TEST(HeardText, CleansOrDropsTheFreeText) {
  struct Case {
    HeardSource heard;
    std::optional<std::string> text;
    std::optional<std::string> kept;
  };
  const std::string sixty(60, 'a');
  const Case cases[] = {
      {HeardSource::Other, "   a   friend\t\n at school  ", "a friend at school"},
      {HeardSource::Other, "mail me at someone@example.org", std::nullopt},
      {HeardSource::Other, "see HTTPS://example.org", std::nullopt},
      {HeardSource::Other, "WWW.example.org", std::nullopt},
      {HeardSource::Other, "call +7 912 345", std::nullopt},
      {HeardSource::Other, "top 12345 list", "top 12345 list"},
      {HeardSource::Other, sixty, std::string(40, 'a')},
      {HeardSource::Other, std::string(39, 'b') + " tail", std::string(39, 'b')},
      {HeardSource::Other, "?!... ---", std::nullopt},
      {HeardSource::Other, "\xc2\xa0Ютуб\xe3\x80\x80канал ", "Ютуб канал"},
      {HeardSource::Other, std::nullopt, std::nullopt},
      {HeardSource::Youtube, "a channel", std::nullopt},
  };
  for (const auto& c : cases) {
    TelemetryAttribution a;
    a.heard_text = "old";
    apply_heard(a, c.heard, c.text);
    EXPECT_EQ(a.heard, c.heard);
    EXPECT_EQ(a.heard_text, c.kept) << c.text.value_or("<none>");
  }
  TelemetryAttribution cleared;
  cleared.heard = HeardSource::Forum;
  apply_heard(cleared, std::nullopt, "ignored");
  EXPECT_EQ(cleared.heard, std::nullopt);
}

TEST(InstallerName, ExaminedOnceAndReadsTheCode) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"  C:\\Users\\me\\Downloads\\Corvane-Setup-abcd.exe \n", "ABCD"},
      {"/home/me/corvane-setup-ab-cd-ef (2).exe", "ABCDEF"},
      {"corvane-setup-x7k2", "X7K2"},
      {"corvane-setup-.exe", std::nullopt},
      {"corvane-setup-ab.exe", std::nullopt},
      {"other-setup-abcd.exe", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    TelemetryAttribution a;
    EXPECT_TRUE(attribution_from_installer_name(a, c.text));
    EXPECT_TRUE(a.installer_checked);
    EXPECT_EQ(a.code, c.code) << c.text.value_or("<none>");
    EXPECT_EQ(a.via, c.code ? std::optional(AttributionVia::Installer) : std::nullopt);
    auto before = a;
    EXPECT_FALSE(attribution_from_installer_name(a, "corvane-setup-zzzz.exe"));
    EXPECT_EQ(a, before);
  }
  TelemetryAttribution has_code;
  has_code.code = "KEEP";
  has_code.via = AttributionVia::Link;
  EXPECT_TRUE(attribution_from_installer_name(has_code, "corvane-setup-abcd.exe"));
  EXPECT_EQ(has_code.code, "KEEP");
  EXPECT_EQ(has_code.via, AttributionVia::Link);
}

TEST(ReportAttribution, SharesCodeAndTextOnlyWhenAllowed) {
  TelemetryAttribution a{"ABCD",      AttributionVia::Manual, HeardSource::Other, "forum post", false,
                         std::nullopt};
  EXPECT_EQ(report_attribution(a, true),
            (UsageAttribution{"ABCD", AttributionVia::Manual, HeardSource::Other, "forum post"}));
  EXPECT_EQ(report_attribution(a, false),
            (UsageAttribution{std::nullopt, std::nullopt, HeardSource::Other, {}}));
  a.shared = true;
  EXPECT_EQ(report_attribution(a, false),
            (UsageAttribution{"ABCD", AttributionVia::Manual, HeardSource::Other, {}}));
  a.heard = HeardSource::Vk;
  EXPECT_EQ(report_attribution(a, true).heard_text, std::nullopt);
}

TEST(AttributionJson, ExactFormsAndLenientReading) {
  EXPECT_EQ(
      codec::to_json(TelemetryAttribution{}),
      R"({"code":null,"via":null,"heard":null,"heard_text":null,"installer_checked":false,"shared":null})");
  TelemetryAttribution full{"ABCD", AttributionVia::Installer, HeardSource::MinecraftServer, "x", true,
                            false};
  const std::string text =
      R"({"code":"ABCD","via":"installer","heard":"minecraft_server","heard_text":"x","installer_checked":true,)"
      R"("shared":false})";
  EXPECT_EQ(codec::to_json(full), text);
  EXPECT_EQ(codec::from_json<TelemetryAttribution>(text), full);
  EXPECT_EQ(codec::from_json<TelemetryAttribution>("{}"), TelemetryAttribution{});
  EXPECT_EQ(codec::from_json<TelemetryAttribution>("[]"), TelemetryAttribution{});
  auto unknown = codec::from_json<TelemetryAttribution>(R"({"via":"","heard":"Youtube"})");
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->via, AttributionVia::Other);
  EXPECT_EQ(unknown->heard, HeardSource::Other);
  auto null_flag = codec::from_json<TelemetryAttribution>(R"({"installer_checked":null})");
  ASSERT_FALSE(null_flag.has_value());
  EXPECT_EQ(null_flag.error(), "invalid type: null, expected a boolean at line 1 column 25");

  PrivacyState empty;
  EXPECT_EQ(
      codec::to_json(empty),
      R"({"agreement_version":3,"agreement_accepted":null,"telemetry_enabled":true,"attribution_code":null,)"
      R"("attribution_via":null,"heard":null,"heard_text":null,"first_report_sent":false,"online":null})");
}

class TelemetryWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    corvane::testing::process_data_root();
    exec_sql("DELETE FROM settings");
  }
};

TEST_F(TelemetryWrites, LoadFallsBackToTheEmptyRecord) {
  EXPECT_EQ(load_telemetry_attribution(), TelemetryAttribution{});
  ASSERT_TRUE(settings::set_setting("telemetry_attribution", "{\"code\": 5}").has_value());
  EXPECT_EQ(load_telemetry_attribution(), TelemetryAttribution{});
  ASSERT_TRUE(settings::set_setting("agreement_accepted", "+3").has_value());
  EXPECT_EQ(accepted_agreement_version(), 3u);
  for (const char* bad : {"-3", " 3", "4294967296", ""}) {
    ASSERT_TRUE(settings::set_setting("agreement_accepted", bad).has_value());
    EXPECT_EQ(accepted_agreement_version(), std::nullopt) << bad;
  }
  ASSERT_TRUE(settings::set_setting("telemetry_enabled", "no").has_value());
  EXPECT_TRUE(is_telemetry_enabled());
}

TEST_F(TelemetryWrites, AcceptAgreementStoresConsentAnswerAndVersion) {
  auto state = accept_agreement_job(3, false, HeardSource::Other, "  my   brother ");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(stored("telemetry_enabled"), "false");
  EXPECT_EQ(stored("agreement_accepted"), "3");
  EXPECT_EQ(
      codec::to_json(*state),
      R"({"agreement_version":3,"agreement_accepted":3,"telemetry_enabled":false,"attribution_code":null,)"
      R"("attribution_via":null,"heard":"other","heard_text":"my brother","first_report_sent":false,)"
      R"("online":null})");

  // Without an answer the stored one stays.
  auto again = accept_agreement_job(3, true, std::nullopt, std::nullopt);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->telemetry_enabled);
  EXPECT_EQ(again->heard, HeardSource::Other);
  EXPECT_EQ(again->heard_text, "my brother");
}

TEST_F(TelemetryWrites, AttributionCodeAndHeardJobs) {
  TelemetryAttribution start{"OLD1", AttributionVia::Installer, HeardSource::Friend, std::nullopt, true,
                             true};
  ASSERT_TRUE(save_attribution_job(start).has_value());

  auto set = set_attribution_code_job("NEW2", AttributionVia::Manual);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->attribution_code, "NEW2");
  EXPECT_EQ(set->attribution_via, AttributionVia::Manual);
  auto loaded = load_telemetry_attribution();
  EXPECT_EQ(loaded.shared, std::nullopt);
  EXPECT_TRUE(loaded.installer_checked);

  auto cleared = set_attribution_code_job(std::nullopt, AttributionVia::Link);
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(cleared->attribution_code, std::nullopt);
  EXPECT_EQ(cleared->attribution_via, std::nullopt);
  EXPECT_EQ(cleared->heard, HeardSource::Friend);

  auto heard = set_heard_job(std::nullopt, "text");
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(heard->heard, std::nullopt);
  EXPECT_EQ(
      stored("telemetry_attribution"),
      R"({"code":null,"via":null,"heard":null,"heard_text":null,"installer_checked":true,"shared":null})");
}

TEST_F(TelemetryWrites, RunningClientRows) {
  auto conn = db::get_pooled_conn();
  ASSERT_TRUE(conn.has_value());
  auto rows = (*conn)->query_all("SELECT '1.20.1', 'fabric' UNION ALL SELECT '1.21', 'vanilla'",
                                 running_client_from_row);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(*rows,
            (std::vector<std::pair<std::string, std::string>>{{"1.20.1", "fabric"}, {"1.21", "vanilla"}}));
  auto bad = (*conn)->query_all("SELECT '1.20.1', NULL AS loader", running_client_from_row);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().text, "Invalid column type Null at index: 1, name: loader");
}

}  // namespace
}  // namespace corvane::telemetry
