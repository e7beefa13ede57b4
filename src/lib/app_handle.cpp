// SPDX-License-Identifier: MIT
#include "lib/app_handle.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "corvane/base/log.hpp"

namespace corvane::app {
namespace {

std::atomic<AppHandle*> g_app_handle{nullptr};
std::atomic<ChildMap*> g_child_map{nullptr};

// The application emits JSON values, whose objects list their keys in
// ascending order, so the payload text is read back into one: the page gets
// the same text it got when the payloads were built as JSON values.
class AppEventSink final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    AppHandle* app = app_handle();
    if (app == nullptr) return;
    auto payload = nlohmann::json::parse(payload_json, nullptr, false);
    if (payload.is_discarded()) {
      base::log::warn("corvane_lib", "Event {} was not sent: its payload is no JSON text", name);
      return;
    }
    // An event the page can't take is lost; the work that sent it goes on.
    (void)app->emit(name, payload);
  }
};

[[noreturn]] void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

void set_app_handle(AppHandle* handle) { g_app_handle.store(handle); }
AppHandle* app_handle() { return g_app_handle.load(); }

base::events::EventSink& app_event_sink() {
  static AppEventSink sink;
  return sink;
}

void HookList::add(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hooks_.push_back(std::move(hook));
}

std::vector<std::function<void()>> HookList::snapshot() const {
  std::lock_guard lock(mutex_);
  return hooks_;
}

void manage_child_map(ChildMap* map) {
  ChildMap* expected = nullptr;
  if (!g_child_map.compare_exchange_strong(expected, map)) {
    fatal("state for type 'corvane::app::ChildMap' is already being managed");
  }
}

ChildMap* managed_child_map() { return g_child_map.load(); }

ChildMap& child_map() {
  ChildMap* map = g_child_map.load();
  if (!map) fatal("state for type 'corvane::app::ChildMap' is not managed");
  return *map;
}

}  // namespace corvane::app
