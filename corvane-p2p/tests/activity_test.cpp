// SPDX-License-Identifier: MIT
#include "corvane/p2p/activity.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::p2p {
namespace {

using namespace std::chrono_literals;
using Wake = PresenceReceiver::Wake;

struct AddressCase {
  std::optional<std::string> args;
  std::optional<std::string> expected;
};

TEST(ServerAddressFromGameArgs, FollowsTheSplittingRules) {
  const std::vector<AddressCase> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"--width 800 --height 600", std::nullopt},
      {"--server mc.example.org --port 25566", "mc.example.org:25566"},
      {"--server=mc.example.org --port=25566", "mc.example.org:25566"},
      {"--port 25566 --server mc.example.org", "mc.example.org:25566"},
      {"--server mc.example.org", "mc.example.org"},
      // Tabs, line breaks and no-break spaces separate arguments as plain spaces do.
      {"\t--server\n mc.example.org\u00a0--port\u3000 25566 ", "mc.example.org:25566"},
      // A host that names its port, or an IPv6 literal, is taken as given.
      {"--server=mc.example.org:25570 --port 1", "mc.example.org:25570"},
      {"--server ::1 --port 25565", "::1"},
      // A value that begins with "-" is the next option, not a value.
      {"--server --port 25565", std::nullopt},
      {"--server mc.example.org --port -5", "mc.example.org"},
      {"--server", std::nullopt},
      {"--server=", std::nullopt},
      {"--server= --port 1", std::nullopt},
      {"--port 25565", std::nullopt},
      {"--server mc.example.org --port=", "mc.example.org"},
      {"--server mc.example.org --port", "mc.example.org"},
      // The last of each wins, also when it has no value.
      {"--server a.example --server b.example", "b.example"},
      {"--server a.example --port 1 --port 2", "a.example:2"},
      {"--server a.example --server", std::nullopt},
      {"--server a.example --port 1 --port", "a.example"},
      // Options split at their first "="; other options are ignored, names match exactly.
      {"--username --server --server host.example", "host.example"},
      {"--server=a=b --port=1", "a=b:1"},
      {"--servers x --server-name y --Server z", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server_address_from_game_args(c.args), c.expected) << (c.args ? *c.args : "<none>");
  }
}

PeerActivity activity(std::string name, std::optional<std::string> server = std::nullopt) {
  return PeerActivity{std::move(name), "1.20.1", "fabric", std::move(server)};
}

// Activities reach this copy inside tagged discovery messages, read from the
// buffered message body; this stands in for such a message.
struct Carrier {
  std::optional<PeerActivity> activity;
};
CORVANE_RECORD(Carrier, "Carrier", field(&Carrier::activity, "activity"))
struct Announcement : std::variant<Carrier> {
  using variant::variant;
};
CORVANE_VARIANT(Announcement, "Announcement", internal("type"), alt("announce", "Carrier"))

TEST(PeerActivityCodec, WritesEveryFieldAndReadsTheShortForms) {
  const PeerActivity without_server = activity("Pack");
  EXPECT_EQ(base::codec::to_json(without_server),
            R"({"modpack_name":"Pack","mc_version":"1.20.1","loader":"fabric","server_address":null})");
  const auto packed = base::codec::to_msgpack(without_server);
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(packed.front(), 0x84);
  EXPECT_EQ(packed.back(), 0xC0);
  EXPECT_EQ(base::codec::from_msgpack<PeerActivity>(packed), without_server);
  const PeerActivity with_server = activity("Pack", "mc.example.org:25565");
  EXPECT_EQ(base::codec::from_msgpack<PeerActivity>(base::codec::to_msgpack(with_server)), with_server);

  // Peers may send the positional form and may leave the address off its end.
  const auto from_list = [](nlohmann::json list) -> base::codec::Decoded<PeerActivity> {
    nlohmann::json message = {{"type", "announce"}, {"activity", std::move(list)}};
    auto read = base::codec::from_msgpack<Announcement>(base::codec::to_msgpack(message));
    if (!read) return std::unexpected(read.error());
    return std::get<Carrier>(*read).activity.value();
  };
  EXPECT_EQ(from_list({"Pack", "1.20.1", "fabric"}), without_server);
  EXPECT_EQ(from_list({"Pack", "1.20.1", "fabric", nullptr}), without_server);
  EXPECT_EQ(from_list({"Pack", "1.20.1", "fabric", "mc.example.org:25565"}), with_server);
  EXPECT_EQ(from_list({"Pack", "1.20.1", "fabric", nullptr, 1}).error(),
            "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(from_list({"Pack", "1.20.1"}).error(),
            "invalid length 2, expected struct PeerActivity with 4 elements");

  EXPECT_EQ(base::codec::from_json<PeerActivity>(
                R"({"modpack_name":"Pack","mc_version":"1.20.1","loader":"fabric"})"),
            without_server);
  EXPECT_EQ(base::codec::from_json<PeerActivity>(
                R"({"modpack_name":"Pack","extra":[1],"mc_version":"1.20.1","loader":"fabric"})"),
            without_server);
  auto no_loader = base::codec::from_json<PeerActivity>(R"({"modpack_name":"Pack","mc_version":"1.20.1"})");
  ASSERT_FALSE(no_loader);
  EXPECT_TRUE(no_loader.error().starts_with("missing field `loader`")) << no_loader.error();
}

TEST(ActivityList, TheNewestStartIsCurrentAndEachInstanceHasOneEntry) {
  const auto first = activity("First");
  const auto second = activity("Second");
  push_activity("activity-a", first);
  push_activity("activity-b", second);
  EXPECT_EQ(current_activity(), second);

  // The second game stops: the first one is shown again.
  remove_activity("activity-b");
  EXPECT_EQ(current_activity(), first);

  // Pushing again replaces the entry and moves it to the end.
  push_activity("activity-b", second);
  const auto replaced = activity("First again", "play.example:25565");
  push_activity("activity-a", replaced);
  EXPECT_EQ(current_activity(), replaced);
  remove_activity("activity-a");
  EXPECT_EQ(current_activity(), second) << "the replaced entry must not linger";

  remove_activity("activity-unknown");
  EXPECT_EQ(current_activity(), second);
  remove_activity("activity-b");
  EXPECT_EQ(current_activity(), std::nullopt);
}

TEST(ActivityList, EveryChangeSignalsThePresenceBroadcaster) {
  auto receiver = subscribe_presence_changes();
  const base::rt::CancellationToken token;
  EXPECT_FALSE(receiver.has_changed());
  EXPECT_EQ(receiver.wait_until(std::chrono::steady_clock::now(), token), Wake::TimedOut);

  push_activity("activity-signal", activity("Pack"));
  EXPECT_EQ(receiver.wait_until(std::chrono::steady_clock::now(), token), Wake::Changed);
  // Until it is marked seen, the change stays pending; several count as one.
  remove_activity("activity-signal");
  EXPECT_EQ(receiver.wait_until(std::chrono::steady_clock::now(), token), Wake::Changed);
  receiver.mark_seen();
  EXPECT_FALSE(receiver.has_changed());

  // A removal that finds nothing still signals.
  remove_activity("activity-signal");
  EXPECT_TRUE(receiver.has_changed());
}

TEST(PresenceSignal, WakesEveryWaiterAndEndsOnCancellation) {
  PresenceSignal signal;
  PresenceReceiver first(signal);
  PresenceReceiver second(signal);
  const base::rt::CancellationToken token;
  const auto far = std::chrono::steady_clock::now() + 1h;
  Wake first_wake = Wake::TimedOut;
  Wake second_wake = Wake::TimedOut;
  {
    std::jthread a([&] { first_wake = first.wait_until(far, token); });
    std::jthread b([&] { second_wake = second.wait_until(far, token); });
    // The receivers count from their creation, so it does not matter whether they wait yet.
    signal.bump();
  }
  EXPECT_EQ(first_wake, Wake::Changed);
  EXPECT_EQ(second_wake, Wake::Changed);

  first.mark_seen();
  Wake cancelled_wake = Wake::TimedOut;
  {
    std::jthread waiter([&] { cancelled_wake = first.wait_until(far, token); });
    token.cancel();
  }
  EXPECT_EQ(cancelled_wake, Wake::Cancelled);
  // A cancelled token wins over a pending change.
  signal.bump();
  EXPECT_EQ(first.wait_until(far, token), Wake::Cancelled);
}

}  // namespace
}  // namespace corvane::p2p
