// SPDX-License-Identifier: MIT
#include <array>

#include "corvane/base/log.hpp"
#include "corvane/logs/analysis.hpp"
#include "corvane/logs/instance_logs.hpp"
#include "corvane/logs/patterns.hpp"

namespace corvane::logs {

namespace fs = std::filesystem;

namespace {

struct LogSource {
  std::string_view path;  // relative to the instance folder
  std::string_view label;
  bool single_file = false;  // a file of its own rather than a folder of logs
};

// Where mods write their own logs, in listing order.
constexpr std::array<LogSource, 14> kLogSourceFolders{{
    {"kubejs/logs", "KubeJS"},
    {"openloader", "OpenLoader"},
    {"create", "Create"},
    {"emi", "EMI"},
    {"jei", "JEI"},
    {"config/jei", "JEI"},
    {"rei", "REI"},
    {"supplementaries", "Supplementaries"},
    {"packmenu", "PackMenu"},
    {"fancymenu", "FancyMenu"},
    {"polymorph", "Polymorph"},
    {"logs/crafttweaker.log", "CraftTweaker", true},
    {"modernfix", "ModernFix"},
    {"spark", "Spark"},
}};

std::optional<fs::file_time_type> modified(const fs::path& path) {
  std::error_code ec;
  auto time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return time;
}

bool examinable(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

std::string extension_of(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext.empty() ? ext : ext.substr(1);
}

}  // namespace

void collect_folder_logs(const fs::path& folder, std::string_view label, std::vector<InstanceLogFile>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || type_ec) continue;
    const std::string ext = extension_of(it->path());
    if (ext == "log" || ext == "txt") out.push_back({it->path(), std::string(label)});
  }
}

std::vector<InstanceLogFile> find_instance_log_files(const fs::path& dir) {
  std::vector<InstanceLogFile> main;
  std::error_code ec;
  if (fs::is_directory(dir / "logs", ec) && examinable(dir / "logs" / "latest.log")) {
    main.push_back({dir / "logs" / "latest.log", "Minecraft"});
  }
  if (fs::is_directory(dir / "crash-reports", ec)) {
    if (auto report = newest_file_with_extension(dir / "crash-reports", "txt")) {
      main.push_back({*report, "Crash Report"});
    }
  }

  std::vector<InstanceLogFile> extra;
  for (const auto& source : kLogSourceFolders) {
    const fs::path path = dir / source.path;
    if (source.single_file) {
      if (examinable(path)) extra.push_back({path, std::string(source.label)});
    } else if (fs::is_directory(path, ec)) {
      collect_folder_logs(path, source.label, extra);
    }
  }
  fs::directory_iterator it(dir, ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code type_ec;
      if (!it->is_regular_file(type_ec) || type_ec || extension_of(it->path()) != "log") continue;
      const std::string stem = it->path().stem().string();
      if (stem == "latest" || stem == "debug" || base::to_utf8_lossy(stem) != stem) continue;
      extra.push_back({it->path(), stem + " (root)"});
    }
  }

  std::optional<fs::file_time_type> reference;
  auto newest_of = [&](const std::vector<InstanceLogFile>& files) {
    for (const auto& f : files) {
      if (auto t = modified(f.path); t && (!reference || *t > *reference)) reference = t;
    }
  };
  newest_of(main);
  if (!reference) newest_of(extra);
  if (!reference) {
    std::move(extra.begin(), extra.end(), std::back_inserter(main));
    return main;
  }
  const auto day = std::chrono::seconds(86400);
  const fs::file_time_type cutoff =
      *reference - fs::file_time_type::min() > day ? *reference - day : fs::file_time_type::min();
  for (auto& f : extra) {
    auto t = modified(f.path);
    if (t && *t < cutoff) {
      base::log::debug(kLogTarget, "Skipping stale log {} (older than last launch)", f.path.string());
      continue;
    }
    main.push_back(std::move(f));
  }
  return main;
}

bool has_fresh_log_since(const fs::path& dir, std::chrono::system_clock::time_point since) {
  const auto threshold = fs::file_time_type::clock::from_sys(since - std::chrono::seconds(2));
  if (auto t = modified(dir / "logs" / "latest.log"); t && *t >= threshold) return true;
  if (auto report = newest_file_with_extension(dir / "crash-reports", "txt")) {
    if (auto t = modified(*report); t && *t >= threshold) return true;
  }
  return false;
}

}  // namespace corvane::logs
