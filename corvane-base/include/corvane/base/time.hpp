// SPDX-License-Identifier: MIT
// RFC 3339 texts of points in time, as the database rows and reports store them.
#pragma once

#include <chrono>
#include <string>

namespace corvane::base {

// "2025-01-31T23:59:59.042+00:00": UTC, the fraction with 3, 6 or 9 digits
// (the shortest that holds the time exactly; none when it is zero).
std::string rfc3339_utc(std::chrono::system_clock::time_point time);

// The same form in local time with the local UTC offset ("+03:00").
std::string rfc3339_local(std::chrono::system_clock::time_point time);

}  // namespace corvane::base
