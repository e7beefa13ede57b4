// SPDX-License-Identifier: MIT
#include "corvane/base/events.hpp"

#include "corvane/base/log.hpp"

namespace corvane::base::events {

void report_unwritable(std::string_view name, const std::string& error) {
  log::debug("corvane_lib::events", "Event {} was not sent: {}", name, error);
}

}  // namespace corvane::base::events
