// SPDX-License-Identifier: MIT
#include "corvane/platform/system.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace corvane::platform {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::expected<std::string, std::string> machine_guid(const std::filesystem::path& machine_id_file) {
  std::ifstream in(machine_id_file, std::ios::binary);
  if (!in) {
    return std::unexpected(fmt::format("{}: {}", machine_id_file.string(), std::strerror(errno)));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::unexpected(fmt::format("{}: read failed", machine_id_file.string()));
  auto id = trim(text.view());
  if (id.empty()) return std::unexpected(fmt::format("{}: empty machine id", machine_id_file.string()));
  return std::string(id);
}

std::string primary_language_of_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  auto end = locale.find_first_of("_.@");
  auto language = locale.substr(0, end);
  if (language.empty() || language == "C" || language == "POSIX") return {};
  std::string out;
  for (char c : language) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return {};
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return out;
}

std::string user_interface_language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return primary_language_of_locale(value);
  }
  return {};
}

}  // namespace corvane::platform
