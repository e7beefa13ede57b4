// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace corvane::app {

// Each character of well-formed UTF-8 text mapped to its lower case (simple
// Unicode case mapping of the C.UTF-8 locale); ill-formed bytes pass unchanged.
std::string to_lower_unicode(std::string_view text);

}  // namespace corvane::app
