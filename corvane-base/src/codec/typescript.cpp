// SPDX-License-Identifier: MIT
#include "corvane/base/codec/typescript.hpp"

#include <fmt/format.h>

namespace corvane::base::codec {

std::pair<std::string, bool> TsSchema::claim(std::type_index type, Direction dir, std::string_view name) {
  if (auto it = names_.find({type, dir}); it != names_.end()) return {it->second, false};
  std::string base;
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    base += word ? c : '_';
  }
  if (base.empty() || (base[0] >= '0' && base[0] <= '9')) base.insert(0, "T");
  if (dir == Direction::Read) base += "Input";
  std::string chosen = base;
  for (int n = 2;; ++n) {
    auto owner = owners_.find(chosen);
    if (owner == owners_.end()) break;
    if (owner->second == type) break;
    if (n == 2) clashes_.push_back(base);
    chosen = fmt::format("{}{}", base, n);
  }
  owners_.emplace(chosen, type);
  names_.emplace(std::pair{type, dir}, chosen);
  // The name is taken before the body is written, so a type that contains
  // itself refers to its own name.
  declarations_.emplace(chosen, std::string());
  return {chosen, true};
}

std::string TsSchema::declarations() const {
  std::string out;
  for (const auto& [name, text] : declarations_) {
    out += text;
    out += "\n\n";
  }
  return out;
}

std::string ts_string_literal(std::string_view text) { return nlohmann::json(text).dump(); }

std::string ts_member_name(std::string_view key) {
  bool identifier = !key.empty() && !(key[0] >= '0' && key[0] <= '9');
  for (char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      identifier = false;
  }
  return identifier ? std::string(key) : ts_string_literal(key);
}

}  // namespace corvane::base::codec
