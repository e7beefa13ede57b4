// SPDX-License-Identifier: MIT
#include "corvane/p2p/firewall.hpp"

#include <fmt/format.h>

namespace corvane::p2p {

std::string get_firewall_explanation(std::uint16_t udp_port, std::uint16_t transfer_port) {
  return fmt::format(
      "This will create a Windows Firewall rule for Corvane to allow:\n"
      "\u2022 UDP port {} (P2P discovery)\n"
      "\u2022 UDP port {} (connections and file transfer, QUIC)\n\n"
      "You will be prompted for administrator permission.",
      udp_port, transfer_port);
}

}  // namespace corvane::p2p
