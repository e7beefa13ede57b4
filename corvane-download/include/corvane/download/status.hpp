// SPDX-License-Identifier: MIT
// An HTTP status as error texts show it.
#pragma once

#include <string>

namespace corvane::download {

// The number and its standard reason phrase ("404 Not Found"); the number
// alone for a status without a known phrase.
std::string status_with_reason(long status);

}  // namespace corvane::download
