// SPDX-License-Identifier: MIT
#include "dispatch/dispatch.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

std::expected<CommandIndex, std::string> CommandIndex::join(
    std::span<const std::span<const CommandRow>> tables) {
  CommandIndex index;
  std::string faults;
  for (const auto& table : tables) {
    for (const auto& row : table) {
      if (row.name.size() < kMinCommandName || row.name.size() > kMaxCommandName) {
        faults += fmt::format(" {} (length)", row.name);
        continue;
      }
      if (index.find(row.name) != nullptr) {
        faults += fmt::format(" {} (twice)", row.name);
        continue;
      }
      index.by_length_[row.name.size()].push_back(&row);
      index.rows_.push_back(&row);
    }
  }
  if (!faults.empty()) return std::unexpected("command table faults:" + faults);
  return index;
}

const CommandRow* CommandIndex::find(std::string_view name) const {
  if (name.size() < kMinCommandName || name.size() > kMaxCommandName) return nullptr;
  for (const CommandRow* row : by_length_[name.size()]) {
    if (same_name(row->name.data(), name.data(), name.size())) return row;
  }
  return nullptr;
}

bool CommandIndex::dispatch(CommandCall call) const {
  const CommandRow* row = find(call.name);
  if (!row) return false;
  if (row->mode == Mode::Inline) {
    row->handler(std::move(call));
  } else {
    // Nothing waits for the task; it answers through the call's channel.
    base::rt::spawn([handler = row->handler, call = std::move(call)]() mutable { handler(std::move(call)); });
  }
  return true;
}

const CommandIndex& program_commands() {
  static const CommandIndex index = [] {
    auto joined = CommandIndex::join(command_tables());
    if (!joined) {
      std::fprintf(stderr, "corvane: %s\n", joined.error().c_str());
      std::abort();
    }
    return std::move(*joined);
  }();
  return index;
}

bool StartGate::dispatch(CommandCall call) {
  if (commands_.find(call.name) == nullptr) return false;
  {
    std::lock_guard lock(mutex_);
    if (!open_) {
      held_.push_back(std::move(call));
      return true;
    }
  }
  return commands_.dispatch(std::move(call));
}

void StartGate::open() {
  std::vector<CommandCall> held;
  {
    std::lock_guard lock(mutex_);
    open_ = true;
    held.swap(held_);
  }
  for (auto& call : held) commands_.dispatch(std::move(call));
}

StartGate& start_gate() {
  static StartGate gate(program_commands());
  return gate;
}

}  // namespace corvane::app
