// SPDX-License-Identifier: MIT
#include "corvane/server/rcon.hpp"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <shared_mutex>
#include <sstream>
#include <thread>

#include "corvane/base/error.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/server/events.hpp"
#include "sink.hpp"

namespace corvane::server {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTarget = "corvane_lib::server::rcon";
constexpr std::string_view kRconHost = "127.0.0.1";
constexpr std::size_t kMaxSanitizedChars = 256;

// A failed step of an exchange: its text, or the time limit.
struct Failure {
  bool timed_out = false;
  std::string text;
};
template <class T = void>
using Step = std::expected<T, Failure>;

std::unexpected<Failure> fail(std::string text) { return std::unexpected(Failure{false, std::move(text)}); }

GameServerError rcon_error(std::string text) {
  return GameServerError::make(GameServerErrorKind::RconConnectionFailed, std::move(text));
}

// The system's description of a socket failure; a stream that ended early
// has no errno of its own.
std::string system_text(const std::error_code& ec) {
  if (ec == asio::error::eof) return "early eof";
  return base::LauncherError::from_error_code(ec).io.message;
}

void put_i32(std::string& out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((u >> shift) & 0xFF));
}

std::int32_t get_i32(std::string_view bytes) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(u);
}

// Bytes of the UTF-8 character that starts with this byte (1 for a stray
// continuation byte, so a walk always moves on).
std::size_t utf8_char_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

struct RconTimingsHolder {
  std::mutex mutex;
  RconConnectTimings timings;
};

RconTimingsHolder& timings_holder() {
  static RconTimingsHolder holder;
  return holder;
}

RconConnectTimings current_timings() {
  auto& holder = timings_holder();
  std::lock_guard lock(holder.mutex);
  return holder.timings;
}

struct RconRegistry {
  std::shared_mutex lock;
  std::map<std::string, std::shared_ptr<RconClient>, std::less<>> clients;
};

RconRegistry& registry() {
  static RconRegistry instance;
  return instance;
}

// What RCON needs of a server's server.properties.
struct RconSettings {
  bool enabled = false;
  std::optional<std::string> password;
  std::uint16_t port = kDefaultRconPort;
};

// "+25575", "-1": a signed 32-bit decimal number, of which the port is the
// low 16 bits.
std::optional<std::uint16_t> port_of(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

// The RCON keys of the instance's server.properties. A missing file has the
// defaults (RCON off); an instance id that names no folder of ours, or a
// file that can't be read, gives none.
std::optional<RconSettings> read_rcon_settings(const std::string& id) {
  auto dir = base::instance_dir(id);
  if (!dir) return std::nullopt;
  const fs::path path = *dir / "server.properties";
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (ec) return std::nullopt;
    return RconSettings{};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::map<std::string, std::string, std::less<>> values;
  std::istringstream lines(content.str());
  for (std::string raw; std::getline(lines, raw);) {
    const auto line = base::trim_unicode(raw);
    if (line.empty() || line.starts_with('#')) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    values[std::string(base::trim_unicode(line.substr(0, eq)))] =
        std::string(base::trim_unicode(line.substr(eq + 1)));
  }
  RconSettings out;
  if (auto it = values.find("enable-rcon"); it != values.end()) out.enabled = it->second == "true";
  if (auto it = values.find("rcon.password"); it != values.end()) out.password = it->second;
  if (auto it = values.find("rcon.port"); it != values.end())
    out.port = port_of(it->second).value_or(kDefaultRconPort);
  return out;
}

}  // namespace

struct RconClient::Stream {
  asio::io_context io;
  tcp::socket socket{io};

  // Runs one asynchronous socket operation until it completes or the
  // deadline passes; at the deadline the socket is closed, which abandons it.
  template <class Start>
  Step<std::size_t> run(Clock::time_point deadline, Start&& start) {
    bool done = false;
    std::error_code result;
    std::size_t bytes = 0;
    start([&](const std::error_code& ec, auto... transferred) {
      done = true;
      result = ec;
      if constexpr (sizeof...(transferred) > 0) bytes = (transferred, ...);
    });
    io.restart();
    io.run_until(deadline);
    if (!done) {
      std::error_code ignored;
      socket.close(ignored);
      io.restart();
      io.run();
      return std::unexpected(Failure{true, {}});
    }
    if (result) return std::unexpected(Failure{false, system_text(result)});
    return bytes;
  }

  Step<> write_all(std::string_view bytes, Clock::time_point deadline) {
    auto written = run(deadline, [&](auto handler) {
      asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()), handler);
    });
    if (!written) {
      if (written.error().timed_out) return std::unexpected(written.error());
      return fail("Failed to send packet: " + written.error().text);
    }
    return {};
  }

  Step<std::string> read_exact(std::size_t size, Clock::time_point deadline) {
    std::string out(size, '\0');
    auto read = run(deadline, [&](auto handler) { asio::async_read(socket, asio::buffer(out), handler); });
    if (!read) return std::unexpected(read.error());
    return out;
  }

  Step<RconPacket> read_packet(Clock::time_point deadline) {
    auto header = read_exact(4, deadline);
    if (!header) {
      if (header.error().timed_out) return std::unexpected(header.error());
      return fail("Failed to read response length: " + header.error().text);
    }
    const std::int32_t length = get_i32(*header);
    if (static_cast<std::uint32_t>(length) - 10U > kMaxRconBody)
      return fail("RCON packet of an impossible length");
    auto body = read_exact(static_cast<std::size_t>(length), deadline);
    if (!body) {
      if (body.error().timed_out) return std::unexpected(body.error());
      return fail("Failed to read response body: " + body.error().text);
    }
    const std::string& data = *body;
    if (data[data.size() - 1] != '\0' || data[data.size() - 2] != '\0')
      return fail("Failed to parse response packet");
    return RconPacket{get_i32(data), get_i32(std::string_view(data).substr(4)),
                      data.substr(8, data.size() - 10)};
  }
};

std::string encode_rcon_packet(std::int32_t request_id, std::int32_t type, std::string_view body) {
  std::string out;
  out.reserve(body.size() + 14);
  put_i32(out, static_cast<std::int32_t>(body.size() + 10));
  put_i32(out, request_id);
  put_i32(out, type);
  out.append(body);
  out.append(2, '\0');
  return out;
}

RconClient::RconClient(std::string host, std::uint16_t port, std::string password,
                       std::chrono::milliseconds time_limit)
    : host_(std::move(host)),
      port_(port),
      address_(fmt::format("{}:{}", host_, port)),
      password_(std::move(password)),
      time_limit_(time_limit) {}

RconClient::~RconClient() = default;

std::int32_t RconClient::next_request_id() {
  std::int32_t id = counter_.fetch_add(1) & 0x7FFFFFFF;
  return id == 0 ? 1 : id;
}

namespace {

// Opens and authenticates a connection; on failure nothing stays open.
Step<std::unique_ptr<RconClient::Stream>> open_authenticated(const std::string& host, std::uint16_t port,
                                                             const std::string& address,
                                                             const std::string& password,
                                                             std::int32_t auth_id,
                                                             Clock::time_point deadline) {
  auto stream = std::make_unique<RconClient::Stream>();
  std::vector<tcp::endpoint> endpoints;
  std::error_code ec;
  if (auto ip = asio::ip::make_address(host, ec); !ec) {
    endpoints.emplace_back(ip, port);
  } else {
    tcp::resolver resolver(stream->io);
    for (const auto& entry : resolver.resolve(host, std::to_string(port), ec))
      endpoints.push_back(entry.endpoint());
  }
  if (endpoints.empty())
    return fail(fmt::format("Failed to connect to {}: could not resolve to any address", address));
  Step<std::size_t> connected = fail("");
  for (const auto& endpoint : endpoints) {
    std::error_code ignored;
    stream->socket.close(ignored);
    connected = stream->run(deadline, [&](auto handler) { stream->socket.async_connect(endpoint, handler); });
    if (connected || connected.error().timed_out) break;
  }
  if (!connected) {
    if (connected.error().timed_out) return std::unexpected(connected.error());
    return fail(fmt::format("Failed to connect to {}: {}", address, connected.error().text));
  }
  if (auto sent = stream->write_all(encode_rcon_packet(auth_id, kRconAuthPacket, password), deadline); !sent)
    return std::unexpected(sent.error());
  while (true) {
    auto packet = stream->read_packet(deadline);
    if (!packet) return std::unexpected(packet.error());
    if (packet->request_id == -1) return fail("Authentication failed");
    // Some servers send an empty packet before the answer; it is passed over.
    if (packet->type == kRconCommandPacket && packet->request_id == auth_id) return stream;
  }
}

GameServerError to_server_error(const Failure& failure, std::chrono::milliseconds limit) {
  if (failure.timed_out)
    return rcon_error(fmt::format("Сервер не ответил за {} с",
                                  std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
  return rcon_error(failure.text);
}

}  // namespace

std::expected<std::shared_ptr<RconClient>, GameServerError> RconClient::connect(
    std::string host, std::uint16_t port, std::string password, std::chrono::milliseconds time_limit) {
  auto client = std::make_shared<RconClient>(std::move(host), port, std::move(password), time_limit);
  std::lock_guard lock(client->mutex_);
  auto stream = open_authenticated(client->host_, client->port_, client->address_, client->password_,
                                   client->next_request_id(), Clock::now() + time_limit);
  if (!stream) return std::unexpected(to_server_error(stream.error(), time_limit));
  client->stream_ = std::move(*stream);
  return client;
}

RconResult rcon_send_command(RconClient& client, std::string_view command) {
  std::lock_guard lock(client.mutex_);
  const std::int32_t command_id = client.next_request_id();
  const std::int32_t end_id = client.next_request_id();
  const auto deadline = Clock::now() + client.time_limit_;
  auto exchange = [&]() -> Step<std::string> {
    if (!client.stream_) {
      auto stream = open_authenticated(client.host_, client.port_, client.address_, client.password_,
                                       client.next_request_id(), deadline);
      if (!stream) return std::unexpected(stream.error());
      client.stream_ = std::move(*stream);
    }
    auto& stream = *client.stream_;
    // The end marker's answer tells where the command's reply ends.
    std::string packets = encode_rcon_packet(command_id, kRconCommandPacket, command);
    packets += encode_rcon_packet(end_id, kRconEndMarkerPacket, {});
    if (auto sent = stream.write_all(packets, deadline); !sent) return std::unexpected(sent.error());
    std::string reply;
    while (true) {
      auto packet = stream.read_packet(deadline);
      if (!packet) return std::unexpected(packet.error());
      if (packet->request_id == end_id) break;
      if (packet->request_id != command_id) continue;  // a late answer to an earlier command
      if (reply.size() + packet->body.size() > kMaxRconReply) return fail("RCON reply too large");
      reply += packet->body;
    }
    return base::to_utf8_lossy(reply);
  };
  auto reply = exchange();
  if (!reply) {
    // Whatever is left on the stream belongs to the abandoned exchange.
    client.stream_.reset();
    return std::unexpected(to_server_error(reply.error(), client.time_limit_));
  }
  return std::move(*reply);
}

std::string sanitize_rcon_text(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size() && kept < kMaxSanitizedChars;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = std::min(utf8_char_length(lead), text.size() - i);
    const bool c0 = lead < 0x20 || lead == 0x7F;
    const bool c1 = lead == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (!c0 && !c1) {
      out.append(text.substr(i, length));
      ++kept;
    }
    i += length;
  }
  return out;
}

std::string strip_color_codes(std::string_view text) {
  constexpr std::string_view kSectionSign = "\xC2\xA7";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with(kSectionSign)) {
      i += kSectionSign.size();
      if (i < text.size()) i += utf8_char_length(static_cast<unsigned char>(text[i]));
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::optional<double> first_number_in(std::string_view text) {
  auto in_run = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  for (std::size_t i = 0; i < text.size();) {
    if (!in_run(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && in_run(text[i])) ++i;
    const std::string_view run = text.substr(start, i - start);
    if (run.find_first_of("0123456789") == std::string_view::npos) continue;
    double value = 0;
    auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<double> parse_tps_reply(std::string_view reply) {
  const std::string text = strip_color_codes(reply);
  std::optional<double> value;
  if (const auto from = text.find("TPS from last"); from != std::string::npos) {
    const auto colon = text.find(':', from);
    if (colon == std::string::npos) return std::nullopt;
    value = first_number_in(std::string_view(text).substr(colon + 1));
  } else {
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      if (line.ends_with('\r')) line.remove_suffix(1);
      lines.push_back(line);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    std::optional<std::string_view> chosen;
    for (auto line : lines) {
      std::string lowered(base::trim_unicode(line));
      for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      if (lowered.starts_with("overall")) {
        chosen = line;
        break;
      }
    }
    if (!chosen) {
      for (auto line : lines) {
        if (line.find("Mean TPS") != std::string_view::npos) {
          chosen = line;
          break;
        }
      }
    }
    if (!chosen) return std::nullopt;
    const std::string_view line = *chosen;
    if (const auto mean = line.find("Mean TPS"); mean != std::string_view::npos) {
      value = first_number_in(line.substr(mean + 8));
    } else if (const auto tps = line.find("TPS"); tps != std::string_view::npos) {
      std::string_view before = line.substr(0, tps);
      if (const auto colon = before.rfind(':'); colon != std::string_view::npos)
        before.remove_prefix(colon + 1);
      value = first_number_in(before);
    }
  }
  if (!value || *value < 0 || *value > 20) return std::nullopt;
  return value;
}

RconResult rcon_say(RconClient& client, std::string_view message) {
  return rcon_send_command(client, "say " + sanitize_rcon_text(message));
}

std::expected<std::vector<std::string>, GameServerError> rcon_list_players(RconClient& client) {
  auto reply = rcon_send_command(client, "list");
  if (!reply) return std::unexpected(std::move(reply.error()));
  auto parsed = parse_player_list_reply(*reply);
  return parsed ? std::move(parsed->players) : std::vector<std::string>{};
}

std::optional<PlayerListReply> rcon_player_list(RconClient& client) {
  auto reply = rcon_send_command(client, "list");
  if (!reply) return std::nullopt;
  return parse_player_list_reply(*reply);
}

std::optional<double> rcon_get_tps(RconClient& client) {
  for (std::string_view command : {"neoforge tps", "forge tps", "spark tps", "tps"}) {
    // A failed command has closed the stream; the next one reconnects.
    auto reply = rcon_send_command(client, command);
    if (!reply) continue;
    if (auto tps = parse_tps_reply(*reply)) return tps;
  }
  return std::nullopt;
}

void set_rcon_connect_timings(const RconConnectTimings& timings) {
  auto& holder = timings_holder();
  std::lock_guard lock(holder.mutex);
  holder.timings = timings;
}

std::shared_ptr<RconClient> get_rcon_client(const std::string& id) {
  auto& reg = registry();
  std::shared_lock lock(reg.lock);
  auto it = reg.clients.find(id);
  return it == reg.clients.end() ? nullptr : it->second;
}

bool rcon_auto_connect(const std::string& id) {
  if (get_rcon_client(id)) return true;
  auto settings = read_rcon_settings(id);
  if (!settings) return false;
  if (!settings->enabled) {
    log::debug(kTarget, "RCON not enabled for {}", id);
    return false;
  }
  if (!settings->password || settings->password->empty()) {
    log::warn(kTarget, "RCON enabled but no password set for {}", id);
    return false;
  }
  const RconConnectTimings timings = current_timings();
  auto wait = timings.retry_wait;
  for (int attempt = 1; attempt <= timings.attempts; ++attempt) {
    log::info(kTarget, "Attempting RCON auto-connect for {} on port {} (attempt {}/{})", id, settings->port,
              attempt, timings.attempts);
    auto client =
        RconClient::connect(std::string(kRconHost), settings->port, *settings->password, timings.time_limit);
    if (client) {
      std::shared_ptr<RconClient> replaced;
      auto& reg = registry();
      std::unique_lock lock(reg.lock);
      auto& slot = reg.clients[id];
      replaced = std::exchange(slot, std::move(*client));
      log::info(kTarget, "RCON auto-connected for {} after {} attempt(s)", id, attempt);
      return true;
    }
    const std::string reason = format_game_server_error(client.error());
    if (attempt < timings.attempts) {
      log::debug(kTarget, "RCON connect attempt {} failed for {}: {}, retrying in {}s...", attempt, id,
                 reason, std::chrono::duration_cast<std::chrono::seconds>(wait).count());
      std::this_thread::sleep_for(wait);
      wait *= 2;
    } else {
      log::warn(kTarget, "RCON auto-connect failed for {} after {} attempts: {}", id, timings.attempts,
                reason);
    }
  }
  return false;
}

void rcon_auto_connect_task(const std::string& id) {
  const RconConnectTimings timings = current_timings();
  std::this_thread::sleep_for(timings.first_wait);
  for (int pass = 1; pass <= timings.passes; ++pass) {
    if (rcon_auto_connect(id)) {
      send_event<ServerRconEvent>(id, {true});
      return;
    }
    if (pass < timings.passes) std::this_thread::sleep_for(timings.pass_wait);
  }
}

void rcon_auto_disconnect(const std::string& id) {
  std::shared_ptr<RconClient> removed;
  auto& reg = registry();
  std::unique_lock lock(reg.lock);
  if (auto it = reg.clients.find(id); it != reg.clients.end()) {
    removed = std::move(it->second);
    reg.clients.erase(it);
    log::info(kTarget, "RCON auto-disconnected for {}", id);
  }
}

std::expected<std::optional<double>, std::string> rcon_get_tps_command(std::string instance_id) {
  auto client = get_rcon_client(instance_id);
  if (!client) return std::unexpected(std::string("RCON not connected"));
  return rcon_get_tps(*client);
}

std::expected<std::vector<std::string>, std::string> rcon_list_players_command(std::string instance_id) {
  auto client = get_rcon_client(instance_id);
  if (!client) return std::unexpected(std::string("RCON not connected"));
  auto players = rcon_list_players(*client);
  if (!players) return std::unexpected(format_game_server_error(players.error()));
  return std::move(*players);
}

RconConfig get_rcon_config(std::string instance_id) {
  const RconSettings settings = read_rcon_settings(instance_id).value_or(RconSettings{});
  return {settings.enabled, settings.port, settings.password.value_or("")};
}

bool is_rcon_connected(std::string instance_id) {
  auto& reg = registry();
  std::shared_lock lock(reg.lock);
  return reg.clients.contains(instance_id);
}

}  // namespace corvane::server
