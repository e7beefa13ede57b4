// SPDX-License-Identifier: MIT
#pragma once

namespace corvane::db {

extern const char* const kBaseSchema;

}  // namespace corvane::db
