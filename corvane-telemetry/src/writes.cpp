// SPDX-License-Identifier: MIT
#include "corvane/telemetry/writes.hpp"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cwctype>

#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/settings/store.hpp"

namespace corvane::telemetry {

namespace {

constexpr std::size_t kHeardTextMaxChars = 40;
constexpr std::string_view kInstallerPrefix = "corvane-setup-";

// The code point that starts at `pos` of well-formed UTF-8 text, and its length.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
  for (std::size_t i = 1; i < len && pos + i < text.size(); ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  }
  return {cp, std::min(len, text.size() - pos)};
}

bool has_letter_or_digit(std::string_view text) {
  // Letters and numerals of every script count, by the tables of C.UTF-8.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  for (std::size_t pos = 0; pos < text.size();) {
    auto [cp, len] = code_point_at(text, pos);
    if (cp < 0x80
            ? std::isalnum(static_cast<int>(cp)) != 0
            : utf8 != static_cast<locale_t>(nullptr) && ::iswalnum_l(static_cast<wint_t>(cp), utf8) != 0) {
      return true;
    }
    pos += len;
  }
  return false;
}

// The first `count` characters of the text.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) pos += code_point_at(text, pos).second;
  return text.substr(0, pos);
}

// The free text as it may be stored, or none when it must not be.
std::optional<std::string> clean_heard_text(std::string_view text) {
  std::string collapsed;
  for (auto word : base::split_unicode_whitespace(text)) {
    if (!collapsed.empty()) collapsed.push_back(' ');
    collapsed.append(word);
  }
  auto digits =
      std::count_if(collapsed.begin(), collapsed.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Contact data does not belong in a statistics answer: e-mail and web
  // addresses and anything that may be a phone number are dropped whole.
  auto lower = base::to_lower_unicode(collapsed);
  if (digits > 5 || lower.find('@') != std::string::npos || lower.find("://") != std::string::npos ||
      lower.find("www.") != std::string::npos) {
    return std::nullopt;
  }
  auto kept = base::trim_unicode(first_chars(collapsed, kHeardTextMaxChars));
  if (!has_letter_or_digit(kept)) return std::nullopt;
  return std::string(kept);
}

// Load, change and save of the attribution, then the new state; one blocking job.
template <class F>
base::Result<PrivacyState> change_attribution_job(F&& change) {
  return base::rt::run_blocking([&]() -> base::Result<PrivacyState> {
    auto attribution = load_telemetry_attribution();
    change(attribution);
    if (auto saved = save_telemetry_attribution(attribution); !saved) return std::unexpected(saved.error());
    return privacy_state();
  });
}

}  // namespace

void apply_heard(TelemetryAttribution& attribution, std::optional<HeardSource> heard,
                 const std::optional<std::string>& heard_text) {
  attribution.heard = heard;
  attribution.heard_text.reset();
  if (heard == HeardSource::Other && heard_text) attribution.heard_text = clean_heard_text(*heard_text);
}

bool attribution_from_installer_name(TelemetryAttribution& attribution,
                                     const std::optional<std::string>& installer_text) {
  if (attribution.installer_checked) return false;
  attribution.installer_checked = true;
  if (!installer_text || attribution.code) return true;
  auto text = base::trim_unicode(*installer_text);
  if (auto slash = text.find_last_of("\\/"); slash != std::string_view::npos) text.remove_prefix(slash + 1);
  std::string name(base::trim_unicode(text));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (name.size() <= kInstallerPrefix.size() || !name.starts_with(kInstallerPrefix)) return true;
  std::string_view rest = std::string_view(name).substr(kInstallerPrefix.size());
  // A repeated download is saved as "corvane-setup-CODE (1).exe".
  if (auto paren = rest.find(" ("); paren != std::string_view::npos) {
    rest = rest.substr(0, paren);
  } else if (auto exe = rest.find(".exe"); exe != std::string_view::npos) {
    rest = rest.substr(0, exe);
  }
  if (auto code = normalize_attribution_code(rest)) {
    attribution.code = std::move(*code);
    attribution.via = AttributionVia::Installer;
  }
  return true;
}

UsageAttribution report_attribution(const TelemetryAttribution& attribution, bool share_code) {
  UsageAttribution out;
  if (share_code || attribution.shared == true) {
    out.code = attribution.code;
    out.via = attribution.via;
  }
  out.heard = attribution.heard;
  if (share_code && attribution.heard == HeardSource::Other) out.heard_text = attribution.heard_text;
  return out;
}

base::Result<PrivacyState> accept_agreement_job(std::uint32_t agreement_version, bool telemetry_enabled,
                                                std::optional<HeardSource> heard,
                                                std::optional<std::string> heard_text) {
  return base::rt::run_blocking([&]() -> base::Result<PrivacyState> {
    if (auto ok = settings::set_setting("telemetry_enabled", telemetry_enabled ? "true" : "false"); !ok) {
      return std::unexpected(ok.error());
    }
    if (heard) {
      auto attribution = load_telemetry_attribution();
      apply_heard(attribution, heard, heard_text);
      if (auto saved = save_telemetry_attribution(attribution); !saved) return std::unexpected(saved.error());
    }
    if (auto ok = settings::set_setting("agreement_accepted", std::to_string(agreement_version)); !ok) {
      return std::unexpected(ok.error());
    }
    return privacy_state();
  });
}

base::Result<PrivacyState> set_attribution_code_job(std::optional<std::string> code, AttributionVia via) {
  return change_attribution_job([&](TelemetryAttribution& attribution) {
    attribution.via = code ? std::optional(via) : std::nullopt;
    attribution.code = std::move(code);
    attribution.shared.reset();
  });
}

base::Result<PrivacyState> set_heard_job(std::optional<HeardSource> heard,
                                         std::optional<std::string> heard_text) {
  return change_attribution_job(
      [&](TelemetryAttribution& attribution) { apply_heard(attribution, heard, heard_text); });
}

base::Status save_attribution_job(TelemetryAttribution attribution) {
  return base::rt::run_blocking([&] { return save_telemetry_attribution(attribution); });
}

}  // namespace corvane::telemetry
