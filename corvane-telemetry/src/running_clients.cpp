// SPDX-License-Identifier: MIT
#include "corvane/telemetry/running_clients.hpp"

namespace corvane::telemetry {

base::Result<std::pair<std::string, std::string>> running_client_from_row(const db::Row& row) {
  return row.read_pair<std::string, std::string>();
}

}  // namespace corvane::telemetry
