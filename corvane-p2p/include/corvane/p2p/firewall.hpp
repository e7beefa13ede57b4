// SPDX-License-Identifier: MIT
// What the user is told before the firewall rules of Corvane Connect are made.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::p2p {

// `get_firewall_explanation`: the ports the rules open.
std::string get_firewall_explanation(std::uint16_t udp_port, std::uint16_t transfer_port);

}  // namespace corvane::p2p
