// SPDX-License-Identifier: MIT
#include "telemetry/running_clients.hpp"

namespace corvane::app {

base::Result<std::pair<std::string, std::string>> running_client_from_row(const db::Row& row) {
  return row.read_pair<std::string, std::string>();
}

}  // namespace corvane::app
