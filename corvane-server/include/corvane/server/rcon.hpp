// SPDX-License-Identifier: MIT
// RCON: the remote console of dedicated servers (the Source RCON packet
// format over TCP), one connection per running server kept in a registry
// under the instance id, and the queries the console, the metrics and the
// page make through it. Connections only ever go to 127.0.0.1, at the port
// and with the password of the server's own server.properties.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"
#include "corvane/server/error.hpp"
#include "corvane/server/players.hpp"

namespace corvane::server {

inline constexpr std::int32_t kRconAuthPacket = 3;
inline constexpr std::int32_t kRconCommandPacket = 2;
inline constexpr std::int32_t kRconEndMarkerPacket = 100;
inline constexpr std::size_t kMaxRconBody = 12'288;
inline constexpr std::size_t kMaxRconReply = 1'048'576;
inline constexpr auto kRconTimeLimit = std::chrono::seconds(10);
inline constexpr std::uint16_t kDefaultRconPort = 25575;

using RconResult = std::expected<std::string, GameServerError>;

// One packet as it goes on the wire: length, request id, type (each a
// little-endian signed 32-bit number), the body, two zero bytes.
std::string encode_rcon_packet(std::int32_t request_id, std::int32_t type, std::string_view body);

struct RconPacket {
  std::int32_t request_id = 0;
  std::int32_t type = 0;
  std::string body;
};

// One server connection. Its mutex lets one exchange at a time use it; a
// failed or timed-out command closes the stream and the next one reconnects.
class RconClient {
 public:
  RconClient(std::string host, std::uint16_t port, std::string password,
             std::chrono::milliseconds time_limit = kRconTimeLimit);
  ~RconClient();
  RconClient(const RconClient&) = delete;
  RconClient& operator=(const RconClient&) = delete;

  // A client with an open, authenticated connection.
  static std::expected<std::shared_ptr<RconClient>, GameServerError> connect(
      std::string host, std::uint16_t port, std::string password,
      std::chrono::milliseconds time_limit = kRconTimeLimit);

  // "host:port".
  const std::string& address() const { return address_; }

  // The open connection; only the exchange code sees inside it.
  struct Stream;

 private:
  friend RconResult rcon_send_command(RconClient& client, std::string_view command);
  std::int32_t next_request_id();

  std::string host_;
  std::uint16_t port_;
  std::string address_;
  std::string password_;
  std::chrono::milliseconds time_limit_;
  std::mutex mutex_;
  std::unique_ptr<Stream> stream_;
  std::atomic<std::int32_t> counter_{0};
};

// Sends one command and answers the reply, all within the client's time
// limit (counted once the client's previous command has finished).
RconResult rcon_send_command(RconClient& client, std::string_view command);

// The game commands and queries sent through a client.
RconResult rcon_say(RconClient& client, std::string_view message);
std::expected<std::vector<std::string>, GameServerError> rcon_list_players(RconClient& client);
std::optional<PlayerListReply> rcon_player_list(RconClient& client);
// Tries "neoforge tps", "forge tps", "spark tps" and "tps" in turn; never fails.
std::optional<double> rcon_get_tps(RconClient& client);

// The text without the game's colour codes (a section sign and the one
// character after it).
std::string strip_color_codes(std::string_view text);
// Control characters dropped, at most 256 characters kept.
std::string sanitize_rcon_text(std::string_view text);
// The TPS a server's answer to a TPS command reports, between 0 and 20.
std::optional<double> parse_tps_reply(std::string_view reply);
// The first number of the text (runs of digits and dots); none when that run
// is not a number.
std::optional<double> first_number_in(std::string_view text);

// The waits of the auto-connect that follows a ready line.
struct RconConnectTimings {
  std::chrono::milliseconds first_wait{2000};
  int passes = 5;
  std::chrono::milliseconds pass_wait{2000};
  int attempts = 3;
  std::chrono::milliseconds retry_wait{1000};  // doubles after each failed attempt
  std::chrono::milliseconds time_limit = kRconTimeLimit;
};
// The timings every later auto-connect uses (tests shorten them).
void set_rcon_connect_timings(const RconConnectTimings& timings);

std::shared_ptr<RconClient> get_rcon_client(const std::string& id);
// One pass: true when the instance has a registered connection at its end.
bool rcon_auto_connect(const std::string& id);
// Up to five passes, then the "server-rcon:{id}" event on success.
void rcon_auto_connect_task(const std::string& id);
void rcon_auto_disconnect(const std::string& id);

struct RconConfig {
  bool enabled = false;
  std::uint16_t port = kDefaultRconPort;
  std::string password;
  bool operator==(const RconConfig&) const = default;
};
CORVANE_RECORD(RconConfig, "RconConfig", field(&RconConfig::enabled, "enabled"),
               field(&RconConfig::port, "port"), field(&RconConfig::password, "password"))

// The bodies of the RCON interface commands.
std::expected<std::optional<double>, std::string> rcon_get_tps_command(std::string instance_id);
std::expected<std::vector<std::string>, std::string> rcon_list_players_command(std::string instance_id);
RconConfig get_rcon_config(std::string instance_id);
bool is_rcon_connected(std::string instance_id);

}  // namespace corvane::server
