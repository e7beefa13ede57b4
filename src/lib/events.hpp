// SPDX-License-Identifier: MIT
// Every event the program sends to the page, as the libraries that own them
// declare them.
#pragma once

#include <span>

#include "corvane/base/events.hpp"

namespace corvane::app {

std::span<const std::span<const base::events::EventRow>> event_tables();

}  // namespace corvane::app
