// SPDX-License-Identifier: MIT
// The command dispatcher: finds a page call's command by its exact name and
// hands the call to that command's handler, inline or as a task. The rows come
// from the libraries that own the commands; they are joined once at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/command/row.hpp"

namespace corvane::app {

using base::command::Answer;
using base::command::CommandCall;
using base::command::CommandRow;
using base::command::Mode;

// Names are 6 to 36 characters; anything else is rejected before any compare.
inline constexpr std::size_t kMinCommandName = 6;
inline constexpr std::size_t kMaxCommandName = 36;

// Every command of the program, fixed when the program is built: the rows of
// each library in turn.
std::span<const std::span<const CommandRow>> command_tables();

// The rows of several tables grouped by name length, for the lookup that
// compares a name only with names of its own length.
class CommandIndex {
 public:
  // Fails with the names that occur twice or that no call could reach.
  static std::expected<CommandIndex, std::string> join(std::span<const std::span<const CommandRow>> tables);

  // The row of exactly this name (byte for byte), or null. Allocates nothing.
  const CommandRow* find(std::string_view name) const;

  // Takes the call over. True when the name is a command (the call is then
  // answered by its handler); false otherwise, after releasing the call unanswered.
  bool dispatch(CommandCall call) const;

  // Every row, in table order.
  const std::vector<const CommandRow*>& rows() const { return rows_; }

 private:
  CommandIndex() = default;
  std::array<std::vector<const CommandRow*>, kMaxCommandName + 1> by_length_;
  std::vector<const CommandRow*> rows_;
};

// The program's own index; joining the tables is checked at start-up, so a
// failure here is a build fault and ends the program.
const CommandIndex& program_commands();
inline const CommandRow* find_command(std::string_view name) { return program_commands().find(name); }

// Calls that arrive before the set-up has finished (the window loads the page
// while the database is still being opened) wait for it: they are held and
// dispatched in arrival order when the gate opens. Unknown names are refused
// at once either way.
class StartGate {
 public:
  explicit StartGate(const CommandIndex& commands) : commands_(commands) {}
  bool dispatch(CommandCall call);
  void open();

 private:
  const CommandIndex& commands_;
  std::mutex mutex_;
  bool open_ = false;
  std::vector<CommandCall> held_;
};

// The program's gate over its own index.
StartGate& start_gate();
inline bool dispatch_command(CommandCall call) { return start_gate().dispatch(std::move(call)); }

}  // namespace corvane::app
