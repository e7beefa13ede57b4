// SPDX-License-Identifier: MIT
#include "corvane/telemetry/transport.hpp"

namespace corvane::telemetry {

std::optional<std::string> read_bounded_body(base::net::HttpResponse& reply) {
  std::string body;
  while (true) {
    auto chunk = reply.next_chunk();
    if (!chunk || chunk->empty()) return body;
    if (body.size() + chunk->size() > kTelemetryReplyLimit) return std::nullopt;
    body += *chunk;
  }
}

}  // namespace corvane::telemetry
