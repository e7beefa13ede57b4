// SPDX-License-Identifier: MIT
#include <atomic>

#include "corvane/base/log.hpp"
#include "corvane/instances/record.hpp"
#include "corvane/p2p/activity.hpp"
#include "hosts/roles.hpp"

namespace corvane::app {
namespace {

std::atomic<std::uint64_t> g_running_games{0};

class CountingSessionGuard final : public instances::GameSessionGuard {
 public:
  CountingSessionGuard() { g_running_games.fetch_add(1); }
  ~CountingSessionGuard() override { g_running_games.fetch_sub(1); }
  CountingSessionGuard(const CountingSessionGuard&) = delete;
  CountingSessionGuard& operator=(const CountingSessionGuard&) = delete;
};

}  // namespace

std::uint64_t running_games() { return g_running_games.load(); }

std::unique_ptr<instances::GameSessionGuard> AppGameSession::game_session_guard() {
  return std::make_unique<CountingSessionGuard>();
}

bool AppGameSession::on_game_started() {
  // Without a main window nothing is hidden or closed for the game.
  base::log::debug("corvane_lib::tray", "No main window: keeping the launcher as it is (game started)");
  return false;
}

void AppGameSession::on_game_stopped() {
  base::log::debug("corvane_lib::tray",
                   "Not showing window - was not hidden for game (user manually minimized)");
}

void AppGameSession::set_now_playing(const instances::Instance& instance) {
  p2p::push_activity(
      instance.id,
      p2p::PeerActivity{.modpack_name = instance.name,
                        .mc_version = instance.version,
                        .loader = std::string(db::to_string(instance.loader)),
                        .server_address = p2p::server_address_from_game_args(instance.game_args)});
}

void AppGameSession::clear_now_playing(const std::string& instance_id) { p2p::remove_activity(instance_id); }

}  // namespace corvane::app
