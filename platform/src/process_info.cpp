// SPDX-License-Identifier: MIT
#include "corvane/platform/process_info.hpp"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
constexpr auto kMinCpuSpan = std::chrono::milliseconds(200);

std::optional<std::string> read_proc_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::uint64_t> to_number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// User plus system time of one process, in clock ticks.
std::optional<std::uint64_t> process_ticks(std::uint32_t pid) {
  auto stat = read_proc_file(fs::path("/proc") / std::to_string(pid) / "stat");
  if (!stat) return std::nullopt;
  // The command name in parentheses may hold blanks and parentheses itself;
  // the fields after its last ")" are fixed: state first, utime 12th, stime 13th.
  const auto close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  const auto fields = words(std::string_view(*stat).substr(close + 1));
  if (fields.size() < 13) return std::nullopt;
  auto user = to_number(fields[11]);
  auto system = to_number(fields[12]);
  if (!user || !system) return std::nullopt;
  return *user + *system;
}

// Time of all processors together since boot, in clock ticks (user, nice,
// system, idle, iowait, irq, softirq, steal; guest time is part of user).
std::uint64_t system_ticks() {
  auto stat = read_proc_file("/proc/stat");
  if (!stat) return 0;
  const auto line_end = stat->find('\n');
  const auto fields = words(std::string_view(*stat).substr(0, line_end));
  std::uint64_t total = 0;
  for (std::size_t i = 1; i < fields.size() && i <= 8; ++i) total += to_number(fields[i]).value_or(0);
  return total;
}

std::uint64_t kib_field(std::string_view status, std::string_view key) {
  const auto at = status.find(key);
  if (at == std::string_view::npos) return 0;
  const auto line = status.substr(at + key.size(), status.find('\n', at) - at - key.size());
  const auto fields = words(line);
  if (fields.empty()) return 0;
  return to_number(fields[0]).value_or(0) * 1024;
}

}  // namespace

ProcessInfo::ProcessInfo() {
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t system = system_ticks();
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    auto pid = to_number(it->path().filename().string());
    if (!pid || *pid > UINT32_MAX) continue;
    if (auto ticks = process_ticks(static_cast<std::uint32_t>(*pid)))
      samples_[static_cast<std::uint32_t>(*pid)] = {*ticks, system, now, 0};
  }
}

std::optional<ProcessMemory> ProcessInfo::refresh_memory(std::uint32_t pid) const {
  auto status = read_proc_file(fs::path("/proc") / std::to_string(pid) / "status");
  if (!status) return std::nullopt;
  // A process that has ended but not been reaped has no memory lines: 0.
  return ProcessMemory{kib_field(*status, "VmRSS:"), kib_field(*status, "VmSize:")};
}

std::optional<float> ProcessInfo::refresh_cpu(std::uint32_t pid) {
  auto ticks = process_ticks(pid);
  if (!ticks) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t system = system_ticks();
  auto [it, fresh] = samples_.try_emplace(pid, Sample{*ticks, system, now, 0});
  if (fresh) return 0.0F;
  Sample& previous = it->second;
  if (now - previous.taken < kMinCpuSpan) return previous.percent;
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  float percent = 0;
  if (system > previous.system_ticks && *ticks >= previous.process_ticks) {
    percent = static_cast<float>(static_cast<double>(*ticks - previous.process_ticks) /
                                 static_cast<double>(system - previous.system_ticks) * 100.0 *
                                 static_cast<double>(processors > 0 ? processors : 1));
  }
  previous = {*ticks, system, now, percent};
  return percent;
}

}  // namespace corvane::platform
