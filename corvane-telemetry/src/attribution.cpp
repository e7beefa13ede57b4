// SPDX-License-Identifier: MIT
#include "corvane/telemetry/attribution.hpp"

#include <charconv>

#include "corvane/settings/store.hpp"
#include "corvane/telemetry/state.hpp"

namespace corvane::telemetry {

namespace {

constexpr std::string_view kAttributionKey = "telemetry_attribution";
constexpr std::string_view kCrockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

}  // namespace

std::optional<std::string> normalize_attribution_code(std::string_view text) {
  if (text.size() >= 53) return std::nullopt;
  std::string code;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'I' || c == 'L') c = '1';
    if (c == 'O') c = '0';
    if (kCrockford.find(c) == std::string_view::npos) return std::nullopt;
    code.push_back(c);
  }
  if (code.size() < 4 || code.size() > 12) return std::nullopt;
  return code;
}

TelemetryAttribution load_telemetry_attribution() {
  return load_setting_record<TelemetryAttribution>(kAttributionKey);
}

base::Status save_telemetry_attribution(const TelemetryAttribution& attribution) {
  return settings::set_setting(kAttributionKey, base::codec::to_json(attribution));
}

bool is_telemetry_enabled() {
  auto stored = settings::get_setting("telemetry_enabled");
  return !(stored && *stored && **stored == "false");
}

std::optional<std::uint32_t> accepted_agreement_version() {
  auto stored = settings::get_setting("agreement_accepted");
  if (!stored || !*stored) return std::nullopt;
  std::string_view text = **stored;
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

PrivacyState privacy_state() {
  auto attribution = load_telemetry_attribution();
  PrivacyState state;
  state.agreement_accepted = accepted_agreement_version();
  state.telemetry_enabled = is_telemetry_enabled();
  state.attribution_code = std::move(attribution.code);
  state.attribution_via = attribution.via;
  state.heard = attribution.heard;
  state.heard_text = std::move(attribution.heard_text);
  state.first_report_sent = load_telemetry_ledger().cohort.has_value();
  state.online = telemetry_online();
  return state;
}

}  // namespace corvane::telemetry
