// SPDX-License-Identifier: MIT
#include "corvane/download/utils.hpp"

#include "corvane/base/utils.hpp"

namespace corvane::download {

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
    if (base::to_lower_unicode(p.filename().string()).find("neoforge") != std::string::npos) return &p;
  }
  return nullptr;
}

std::unordered_set<std::string> lowercase_text_set(const std::vector<std::string>& texts) {
  std::unordered_set<std::string> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.insert(base::to_lower_unicode(t));
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> invite_grant_serialize_error(
    std::expected<std::vector<std::uint8_t>, std::string> encoded) {
  if (encoded) return encoded;
  return std::unexpected("Failed to serialize server invite grant: " + encoded.error());
}

}  // namespace corvane::download
