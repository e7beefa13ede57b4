// SPDX-License-Identifier: MIT
#include "lib/dispatch.hpp"

#include <cstring>

#include "corvane/base/rt/pool.hpp"

namespace corvane::app {
namespace {

// Compares two names of the same length eight bytes at a time.
bool same_name(const char* a, const char* b, std::size_t length) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  return std::memcmp(a + i, b + i, length - i) == 0;
}

std::string json_text_or_writer_error(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    return nlohmann::json(std::string(e.what()))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

}  // namespace

Answer failure_answer(const base::LauncherError& error) {
  return {false, json_text_or_writer_error(error.to_command_error())};
}

Answer failure_answer(std::string_view text) {
  return {false, json_text_or_writer_error(nlohmann::json(text))};
}

CommandIndex::CommandIndex(std::span<const CommandEntry> table) {
  for (const auto& entry : table) by_length_[entry.name.size()].push_back(&entry);
}

const CommandEntry* CommandIndex::find(std::string_view name) const {
  if (name.size() < kMinCommandName || name.size() > kMaxCommandName) return nullptr;
  for (const CommandEntry* entry : by_length_[name.size()]) {
    if (same_name(entry->name.data(), name.data(), name.size())) return entry;
  }
  return nullptr;
}

bool CommandIndex::dispatch(CommandCall call) const {
  const CommandEntry* entry = find(call.name);
  if (!entry) return false;
  if (entry->mode == Mode::Inline) {
    entry->handler(std::move(call));
  } else {
    // Nothing waits for the task; it answers through the call's channel.
    base::rt::spawn(
        [handler = entry->handler, call = std::move(call)]() mutable { handler(std::move(call)); });
  }
  return true;
}

const CommandIndex& program_commands() {
  static const CommandIndex index(command_table());
  return index;
}

}  // namespace corvane::app
