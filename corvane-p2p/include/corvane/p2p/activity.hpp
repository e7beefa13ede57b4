// SPDX-License-Identifier: MIT
// What this user is playing, as peers see it: one entry per running game
// instance, the newest start shown; and the process-wide presence-change
// signal that lets the discovery broadcaster announce a change at once
// instead of at its next period.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/base/codec/codec.hpp"
#include "corvane/base/rt/cancellation.hpp"

namespace corvane::p2p {

// What a peer is playing. Peers that leave the address off the end of the
// array form, or send it as nil, mean "no server".
struct PeerActivity {
  std::string modpack_name;
  std::string mc_version;
  std::string loader;
  // The multiplayer server joined: host and port joined by a colon, or the host alone.
  std::optional<std::string> server_address;

  bool operator==(const PeerActivity&) const = default;
};
CORVANE_RECORD(PeerActivity, "PeerActivity", field(&PeerActivity::modpack_name, "modpack_name"),
               field(&PeerActivity::mc_version, "mc_version"), field(&PeerActivity::loader, "loader"),
               field(&PeerActivity::server_address, "server_address").defaulted())

// Records what the instance plays, replacing its earlier entry; the entry goes
// to the end of the list, so it becomes the current activity. Then signals a
// presence change.
void push_activity(std::string instance_id, PeerActivity activity);
// Takes every entry of the instance out of the list (the others keep their
// order) and signals a presence change, also when there was none.
void remove_activity(std::string_view instance_id);
// The activity of the newest entry; none while no game runs.
std::optional<PeerActivity> current_activity();

// The multiplayer server named by a game's argument text (`--server` and
// `--port`, each as "--name=value" or "--name value"; the last of each wins);
// none for no text, no server or an empty one.
std::optional<std::string> server_address_from_game_args(const std::optional<std::string>& game_args);

// A change signal with a version: every bump raises it and wakes every waiting
// receiver. Receivers learn only that something changed, never what.
class PresenceSignal {
 public:
  void bump();
  std::uint64_t version() const;

 private:
  friend class PresenceReceiver;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t version_ = 0;
};

// The process-wide signal: the activity list bumps it, and so does whatever
// else changes what this user announces (the hosted co-op room, the Connect settings).
PresenceSignal& presence_changed();

// One listener's view of a signal: the version it has seen. A change it has not
// seen yet stays pending until `mark_seen`, so a burst of bumps while the
// listener is busy counts as one.
class PresenceReceiver {
 public:
  enum class Wake : std::uint8_t { Changed, TimedOut, Cancelled };

  // Starts with everything up to now seen.
  explicit PresenceReceiver(PresenceSignal& signal);

  // Blocks until an unseen change, the deadline or the token's cancellation,
  // whichever comes first; a cancelled token wins over a pending change. The
  // change stays unseen.
  Wake wait_until(std::chrono::steady_clock::time_point deadline, const base::rt::CancellationToken& token);
  bool has_changed() const;
  void mark_seen();

 private:
  PresenceSignal* signal_;
  std::uint64_t seen_;
};

// A receiver of `presence_changed()`, for the presence broadcaster.
PresenceReceiver subscribe_presence_changes();

}  // namespace corvane::p2p
