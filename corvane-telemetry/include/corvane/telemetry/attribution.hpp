// SPDX-License-Identifier: MIT
// The user's consent and how they came to the launcher, as the settings table
// keeps them: the attribution record (`telemetry_attribution`), the accepted
// agreement version and the privacy state the consent screen draws from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/error.hpp"

namespace corvane::telemetry {

// Stored and received texts outside the list read as `Other`, so an older or
// newer build's value never makes the whole record unreadable.
enum class AttributionVia { Installer, Link, Manual, Other };
CORVANE_ENUM_FALLBACK(AttributionVia, "AttributionVia", AttributionVia::Other, "installer", "link", "manual",
                      "other")

enum class HeardSource {
  Youtube,
  Twitch,
  Tiktok,
  Telegram,
  Vk,
  Discord,
  Friend,
  Search,
  Forum,
  MinecraftServer,
  Other
};
CORVANE_ENUM_FALLBACK(HeardSource, "HeardSource", HeardSource::Other, "youtube", "twitch", "tiktok",
                      "telegram", "vk", "discord", "friend", "search", "forum", "minecraft_server", "other")

// Every field has a default, so "{}" and "[]" are complete records.
struct TelemetryAttribution {
  std::optional<std::string> code;
  std::optional<AttributionVia> via;
  std::optional<HeardSource> heard;
  std::optional<std::string> heard_text;
  bool installer_checked = false;
  std::optional<bool> shared;

  bool operator==(const TelemetryAttribution&) const = default;
};
CORVANE_RECORD(TelemetryAttribution, "TelemetryAttribution",
               field(&TelemetryAttribution::code, "code").defaulted(),
               field(&TelemetryAttribution::via, "via").defaulted(),
               field(&TelemetryAttribution::heard, "heard").defaulted(),
               field(&TelemetryAttribution::heard_text, "heard_text").defaulted(),
               field(&TelemetryAttribution::installer_checked, "installer_checked").defaulted(),
               field(&TelemetryAttribution::shared, "shared").defaulted())

// The attribution as a usage report carries it.
struct UsageAttribution {
  std::optional<std::string> code;
  std::optional<AttributionVia> via;
  std::optional<HeardSource> heard;
  std::optional<std::string> heard_text;

  bool operator==(const UsageAttribution&) const = default;
};
CORVANE_RECORD(UsageAttribution, "UsageAttribution", field(&UsageAttribution::code, "code"),
               field(&UsageAttribution::via, "via"), field(&UsageAttribution::heard, "heard"),
               field(&UsageAttribution::heard_text, "heard_text"))

// The version of the agreement text this build shows.
inline constexpr std::uint32_t kAgreementVersion = 3;

// What the consent screen shows.
struct PrivacyState {
  std::uint32_t agreement_version = kAgreementVersion;
  std::optional<std::uint32_t> agreement_accepted;
  bool telemetry_enabled = true;
  std::optional<std::string> attribution_code;
  std::optional<AttributionVia> attribution_via;
  std::optional<HeardSource> heard;
  std::optional<std::string> heard_text;
  bool first_report_sent = false;
  std::optional<std::uint32_t> online;
};
CORVANE_RECORD(PrivacyState, "PrivacyState", field(&PrivacyState::agreement_version, "agreement_version"),
               field(&PrivacyState::agreement_accepted, "agreement_accepted"),
               field(&PrivacyState::telemetry_enabled, "telemetry_enabled"),
               field(&PrivacyState::attribution_code, "attribution_code"),
               field(&PrivacyState::attribution_via, "attribution_via"), field(&PrivacyState::heard, "heard"),
               field(&PrivacyState::heard_text, "heard_text"),
               field(&PrivacyState::first_report_sent, "first_report_sent"),
               field(&PrivacyState::online, "online"))

// A referral code in its normal form: Crockford base-32, 4 to 12 symbols;
// none when the text is no such code. Referral links and installer names
// both go through it, so one code reads the same whichever way it came.
std::optional<std::string> normalize_attribution_code(std::string_view text);

// The stored record; a missing row, a failed read or unreadable JSON all give
// the empty record. Never fails.
TelemetryAttribution load_telemetry_attribution();
// Writes the record's JSON under `telemetry_attribution`.
base::Status save_telemetry_attribution(const TelemetryAttribution& attribution);

// False only when `telemetry_enabled` holds exactly "false".
bool is_telemetry_enabled();
// `agreement_accepted` as an unsigned decimal (a leading "+" allowed); none
// when missing, unreadable or out of range.
std::optional<std::uint32_t> accepted_agreement_version();

// The state built from the stored consent, attribution and report ledger
// (the first report counts as sent once the ledger has a cohort day), with
// the online count last reported. Never fails.
PrivacyState privacy_state();

}  // namespace corvane::telemetry
