// SPDX-License-Identifier: MIT
// The authlib-injector Java agent that points a game launched with an Ely.by
// account at the Ely.by server: one cached copy of its jar, downloaded from
// the agent's latest release when none is cached, and the JVM argument.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "corvane/accounts/elyby.hpp"
#include "corvane/base/error.hpp"

namespace corvane::accounts {

// A refused download larger than this is never written.
inline constexpr std::uint64_t kMaxAuthlibInjectorBytes = 20ull * 1024 * 1024;

// The first non-empty "*.jar" (any letter case) in the cache folder, else the
// latest release's jar, downloaded, checked and stored there.
ElyResult<std::filesystem::path> ensure_authlib_injector_jar();

// "-javaagent:{jar}={server}" for an active Ely.by account, none for any other.
// The public Ely.by server goes by the agent's short name, any other address
// by its authlib-injector API root.
base::Result<std::optional<std::string>> authlib_injector_jvm_arg();

}  // namespace corvane::accounts
