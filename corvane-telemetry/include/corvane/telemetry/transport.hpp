// SPDX-License-Identifier: MIT
// Reading the replies of the maker's statistics service.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "corvane/base/net/client.hpp"

namespace corvane::telemetry {

// The largest reply body the telemetry transport accepts.
inline constexpr std::size_t kTelemetryReplyLimit = 16384;

// The reply's body; none when it is longer than kTelemetryReplyLimit. A read
// error ends the reading and the bytes read so far are returned.
std::optional<std::string> read_bounded_body(base::net::HttpResponse& reply);

}  // namespace corvane::telemetry
