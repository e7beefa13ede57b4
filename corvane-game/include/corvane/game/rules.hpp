// SPDX-License-Identifier: MIT
// The one reading of a version record's platform rules. The OS facts are a
// parameter so that the same record can be read for any system; callers pass
// `platform::game_os()` for the system they run on.
#pragma once

#include <optional>
#include <vector>

#include "corvane/game/version.hpp"
#include "corvane/platform/os.hpp"

namespace corvane::game {

// Whether an entry guarded by `rules` applies on `os`: the last applicable
// "allow" or "disallow" decides; a rule applies when it has no `os` or its
// `os.name` equals the OS name exactly. An empty list gives false.
bool evaluate_rules(const std::vector<Rule>& rules, const platform::GameOs& os);

// An entry without a rule list applies; one with a list applies as
// `evaluate_rules` says.
bool rules_allow(const std::optional<std::vector<Rule>>& rules, const platform::GameOs& os);

}  // namespace corvane::game
