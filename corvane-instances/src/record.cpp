// SPDX-License-Identifier: MIT
#include "corvane/instances/record.hpp"

namespace corvane::instances {

std::string_view to_string(InstanceType value) { return value == InstanceType::Server ? "server" : "client"; }

InstanceType instance_type_from_text(std::string_view text) {
  return text == "server" ? InstanceType::Server : InstanceType::Client;
}

std::string default_share_mode() { return "none"; }

}  // namespace corvane::instances
