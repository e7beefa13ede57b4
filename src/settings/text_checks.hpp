// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvane::app {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool valid_utf8(std::string_view bytes);

}  // namespace corvane::app
