// SPDX-License-Identifier: MIT
#include "hosts/roles.hpp"

#include "corvane/base/rt/pool.hpp"
#include "handle/events.hpp"

namespace corvane::app {

const instances::Roles& app_instance_roles() {
  // Made once and never destroyed: watcher threads of running games may use
  // them until the process ends.
  static const instances::Roles* roles = [] {
    auto* made = new instances::Roles;
    made->events = app_event_sink();
    made->session = std::make_shared<AppGameSession>();
    made->game_options = std::make_shared<AppSharedGameOptions>();
    made->console = std::make_shared<AppServerConsole>();
    made->pool = &base::rt::workers();
    made->downloads = std::make_shared<AppDownloads>(made->events);
    made->defaults = std::make_shared<AppInstanceDefaults>();
    made->accounts = std::make_shared<AppLaunchAccounts>();
    made->crashes = std::make_shared<AppCrashAnalysis>();
    made->client_mods = std::make_shared<AppServerClientMods>();
    return made;
  }();
  return *roles;
}

void connect_instances(ChildMap& children) { instances::init(app_instance_roles(), children); }

}  // namespace corvane::app
