// SPDX-License-Identifier: MIT
#include "corvane/game/java_detect.hpp"

#include <cstdlib>
#include <set>

#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/java_probe.hpp"
#include "java_os.hpp"
#include "java_text.hpp"

namespace corvane::game {
namespace fs = std::filesystem;

namespace {

// An environment value as valid Unicode text; anything else counts as unset.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool exists_no_throw(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec)) || fs::exists(path, ec);
}

// Paths compare by their components, so a doubled or trailing separator (or
// an inner ".") makes no difference; ".." is kept as written.
fs::path component_key(const fs::path& path) {
  fs::path key;
  bool first = true;
  for (const fs::path& part : path) {
    if (part.empty() || (part == "." && !first)) continue;
    key /= part;
    first = false;
  }
  return key;
}

class Discovery {
 public:
  void consider(const fs::path& candidate) {
    if (!exists_no_throw(candidate)) return;
    if (seen_.insert(component_key(candidate)).second) found_.push_back(candidate);
  }
  std::vector<fs::path> take() { return std::move(found_); }

 private:
  std::set<fs::path> seen_;
  std::vector<fs::path> found_;
};

std::optional<std::string> version_from_banner(std::string_view standard_error) {
  const std::string text = base::to_utf8_lossy(standard_error);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t quote = line.find('"');
    if (line.find("version") == std::string_view::npos || quote == std::string_view::npos) continue;
    const std::string_view after = line.substr(quote + 1);
    return std::string(after.substr(0, after.find('"')));
  }
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> java_search_roots() {
  return {fs::path(kSystemJvmFolder), fs::path(kOptFolder), base::java_dir()};
}

std::vector<fs::path> find_java_executables(std::span<const fs::path> roots) {
  Discovery discovery;
  for (const fs::path& root : roots) {
    if (!exists_no_throw(root)) continue;
    discovery.consider(root / java_binary());
    discovery.consider(root / java_executable_name());
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code kind_ec;
      if (it->is_directory(kind_ec)) discovery.consider(it->path() / java_binary());
    }
  }
  if (auto java_home = env_text("JAVA_HOME")) discovery.consider(fs::path(*java_home) / java_binary());
  if (auto path_var = env_text("PATH")) {
    std::string_view rest = *path_var;
    while (true) {
      const std::size_t sep = rest.find(path_list_separator());
      discovery.consider(fs::path(rest.substr(0, sep)) / java_executable_name());
      if (sep == std::string_view::npos) break;
      rest.remove_prefix(sep + 1);
    }
  }
  return discovery.take();
}

std::vector<fs::path> find_java_executables() {
  const std::vector<fs::path> roots = java_search_roots();
  return find_java_executables(roots);
}

std::optional<std::string> get_java_version(const fs::path& java_path, std::chrono::milliseconds timeout) {
  auto output = run_java_version_command(java_path, std::chrono::steady_clock::now() + timeout);
  if (!output) return std::nullopt;
  return version_from_banner(output->stderr_bytes);
}

std::optional<std::uint32_t> parse_java_major(std::string_view version) {
  const std::size_t dot = version.find('.');
  auto first = parse_decimal_u32(version.substr(0, dot));
  if (!first) return std::nullopt;
  if (*first != 1 || dot == std::string_view::npos) return first;
  std::string_view second = version.substr(dot + 1);
  second = second.substr(0, second.find('.'));
  return parse_decimal_u32(second.substr(0, second.find('_')));
}

std::optional<std::string> detect_java_vendor(std::string_view text) {
  struct Rule {
    std::string_view words[2];
    std::string_view vendor;
  };
  static constexpr Rule kRules[] = {
      {{"temurin", "adoptium"}, "Adoptium"}, {{"openjdk", {}}, "OpenJDK"},
      {{"oracle", "java(tm)"}, "Oracle"},    {{"zulu", {}}, "Azul Zulu"},
      {{"corretto", {}}, "Amazon Corretto"}, {{"microsoft", {}}, "Microsoft"},
      {{"graalvm", {}}, "GraalVM"},          {{"liberica", {}}, "BellSoft Liberica"},
  };
  const std::string lower = ascii_lower(text);
  for (const Rule& rule : kRules) {
    for (std::string_view word : rule.words) {
      if (!word.empty() && lower.find(word) != std::string::npos) return std::string(rule.vendor);
    }
  }
  return std::nullopt;
}

base::Result<fs::path> find_java_in_extracted(const fs::path& folder) {
  const fs::path binary = java_binary();
  for (const fs::path& candidate :
       {folder / binary, folder / "jdk" / binary, folder / "Contents/Home" / binary}) {
    if (exists_no_throw(candidate)) return candidate;
  }
  std::error_code ec;
  const fs::path name = java_executable_name();
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename() == name) return it->path();
  }
  return std::unexpected(
      base::LauncherError::java_not_found("Could not find java executable in extracted archive"));
}

}  // namespace corvane::game
