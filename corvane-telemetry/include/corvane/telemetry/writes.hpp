// SPDX-License-Identifier: MIT
// The consent screen's writes: the statistics switch, the accepted agreement
// and the attribution record, with the rules those writes apply. Each job runs
// alone on the blocking pool; writes already done stay when a later one fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corvane/base/error.hpp"
#include "corvane/telemetry/attribution.hpp"

namespace corvane::telemetry {

// Sets the answer and keeps a cleaned free text only with `Other`; a text that
// looks like contact data, an address or a phone number is dropped.
void apply_heard(TelemetryAttribution& attribution, std::optional<HeardSource> heard,
                 const std::optional<std::string>& heard_text);

// Examines the installer's file name once: a name "corvane-setup-<code>.exe"
// gives the code when the record has none. True when the record changed.
bool attribution_from_installer_name(TelemetryAttribution& attribution,
                                     const std::optional<std::string>& installer_text);

// The attribution fields a report may carry: the code only when `share_code`
// is set or the user chose to share it, the free text only with `share_code`.
UsageAttribution report_attribution(const TelemetryAttribution& attribution, bool share_code);

base::Result<PrivacyState> accept_agreement_job(std::uint32_t agreement_version, bool telemetry_enabled,
                                                std::optional<HeardSource> heard,
                                                std::optional<std::string> heard_text);
base::Result<PrivacyState> set_attribution_code_job(std::optional<std::string> code, AttributionVia via);
base::Result<PrivacyState> set_heard_job(std::optional<HeardSource> heard,
                                         std::optional<std::string> heard_text);
base::Status save_attribution_job(TelemetryAttribution attribution);

}  // namespace corvane::telemetry
