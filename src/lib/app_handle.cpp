// SPDX-License-Identifier: MIT
#include "lib/app_handle.hpp"

#include <unistd.h>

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

void ChildProcess::release() {
  for (int* fd : {&stdin_fd, &stdout_fd, &stderr_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void ChildMap::insert(std::string id, ChildProcess child) {
  std::lock_guard lock(mutex_);
  children_.insert_or_assign(std::move(id), child);
}

std::optional<ChildProcess> ChildMap::take(std::string_view id) {
  std::lock_guard lock(mutex_);
  auto it = children_.find(id);
  if (it == children_.end()) return std::nullopt;
  ChildProcess child = it->second;
  children_.erase(it);
  return child;
}

bool ChildMap::contains(std::string_view id) const {
  std::lock_guard lock(mutex_);
  return children_.find(id) != children_.end();
}

std::size_t ChildMap::size() const {
  std::lock_guard lock(mutex_);
  return children_.size();
}

std::vector<std::pair<std::string, ChildProcess>> ChildMap::drain() {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, ChildProcess>> out(children_.begin(), children_.end());
  children_.clear();
  return out;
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
