// SPDX-License-Identifier: MIT
// Query strings in the application/x-www-form-urlencoded form that the
// catalogues' search requests take.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvane::catalog {

// "name=value" pairs joined by "&", in order. ASCII letters, digits and "*-._"
// stay, a space becomes "+", every other byte %XX (upper-case hex).
std::string form_urlencoded(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace corvane::catalog
