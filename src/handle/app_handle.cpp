// SPDX-License-Identifier: MIT
#include "handle/app_handle.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace corvane::app {
namespace {

std::atomic<AppHandle*> g_app_handle{nullptr};
std::atomic<ChildMap*> g_child_map{nullptr};

[[noreturn]] void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

void set_app_handle(AppHandle* handle) { g_app_handle.store(handle); }
AppHandle* app_handle() { return g_app_handle.load(); }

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
