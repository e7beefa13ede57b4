// SPDX-License-Identifier: MIT
#include "corvane/download/utils.hpp"

#include <locale.h>
#include <wctype.h>

namespace corvane::download {

namespace {

// Lower-cases UTF-8 text code point by code point with the C.UTF-8 case
// tables; bytes that are not valid UTF-8 are kept as they are.
std::string lowercase_utf8(std::string_view text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    char32_t cp = len == 1 ? c : (c & (0xFF >> (len + 1)));
    bool valid = true;
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) {
      out.push_back(text[i++]);
      continue;
    }
    if (utf8 != static_cast<locale_t>(nullptr)) {
      cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    } else if (cp < 0x80) {
      cp = static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    i += len;
  }
  return out;
}

}  // namespace

const nlohmann::json* find_primary_file(const std::vector<nlohmann::json>& files) {
  for (const auto& f : files) {
    if (!f.is_object()) continue;
    auto it = f.find("primary");
    if (it != f.end() && it->is_boolean() && it->get<bool>()) return &f;
  }
  return nullptr;
}

const std::filesystem::path* find_neoforge_path(const std::vector<std::filesystem::path>& paths) {
  for (const auto& p : paths) {
    if (!p.has_filename()) continue;
    if (lowercase_utf8(p.filename().string()).find("neoforge") != std::string::npos) return &p;
  }
  return nullptr;
}

std::unordered_set<std::string> lowercase_text_set(const std::vector<std::string>& texts) {
  std::unordered_set<std::string> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.insert(lowercase_utf8(t));
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> invite_grant_serialize_error(
    std::expected<std::vector<std::uint8_t>, std::string> encoded) {
  if (encoded) return encoded;
  return std::unexpected("Failed to serialize server invite grant: " + encoded.error());
}

}  // namespace corvane::download
