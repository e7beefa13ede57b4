// SPDX-License-Identifier: MIT
#include "corvane/instances/duplicate.hpp"

#include "clone.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/db/types.hpp"
#include "corvane/instances/events.hpp"
#include "corvane/instances/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

using base::Result;

namespace {

void progress(base::events::EventSink& events, std::string_view stage, std::string_view message) {
  base::events::emit<DuplicationProgressEvent>(events, {std::string(message), std::string(stage)});
}

}  // namespace

Result<Instance> duplicate_instance(std::string_view source_id, const std::string& new_name,
                                    base::events::EventSink& events) {
  if (auto named = check_instance_name(new_name); !named) return std::unexpected(std::move(named.error()));
  base::log::info(kLog, "Duplicating instance {} as '{}'", base::capped_echo(source_id), new_name);
  auto source = read_instance_by_id(source_id);
  if (!source) return std::unexpected(std::move(source.error()));
  if (auto idle = db::ensure_not_busy(source->status, "копированием"); !idle) {
    return std::unexpected(std::move(idle.error()));
  }

  auto copy = clone_instance(*source,
                             {.progress = [&](std::string_view stage,
                                              std::string_view message) { progress(events, stage, message); },
                              .shape = [&](Instance& clone) { clone.name = new_name; },
                              .database_message = "Registering duplicate..."});
  if (!copy) return std::unexpected(std::move(copy.error()));
  const std::string& new_id = copy->id;

  progress(events, "complete", "Duplication complete!");
  base::events::emit<InstanceCreatedEvent>(events, {new_id, new_name});
  base::log::info(kLog, "Instance {} duplicated as {}", source_id, new_id);
  return read_instance_by_id(new_id);
}

}  // namespace corvane::instances
