// SPDX-License-Identifier: MIT
#include "corvane/base/net.hpp"

namespace corvane::base::net {

namespace {

constexpr std::size_t kMaxDepth = 128;

// The byte offset where nesting goes deeper than the limit, if it does.
// Brackets inside strings don't count; malformed text is left to the parser.
std::optional<std::size_t> too_deep_at(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<nlohmann::json, std::string> JsonBody<nlohmann::json>::decode(std::string_view text) {
  if (const auto at = too_deep_at(text)) {
    return std::unexpected(fmt::format("nesting deeper than {} levels at byte {}", kMaxDepth, *at + 1));
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::expected<std::string, std::string> JsonEncode<nlohmann::json>::encode(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace corvane::base::net
