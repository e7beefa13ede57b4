// SPDX-License-Identifier: MIT
#include "corvane/telemetry/commands.hpp"

#include <array>

#include "corvane/telemetry/profiler.hpp"
#include "corvane/telemetry/state.hpp"

namespace corvane::telemetry {
namespace {

using base::command::Mode;
using base::command::row;

constexpr std::array kRows = {
    row<&get_spark_privacy_warning>("get_spark_privacy_warning", Mode::Inline),
    row<&release_first_report>("release_first_report", Mode::Inline),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::telemetry
