// SPDX-License-Identifier: MIT
#include "corvane/instances/events.hpp"

#include <array>

namespace corvane::instances {
namespace {

class InstallProgressEvents final : public game::InstallProgressSink {
 public:
  explicit InstallProgressEvents(base::events::EventSink& events) : events_(events) {}
  void report(const std::string& instance_id, const std::string& message) override {
    emit_install_progress(events_, instance_id, "loader", message);
  }

 private:
  base::events::EventSink& events_;
};

using base::events::event_row;
constexpr std::array kEvents = {
    event_row<ConversionProgressEvent>(),       event_row<DuplicationProgressEvent>(),
    event_row<InstanceCreatedEvent>(),          event_row<InstanceCreatingEvent>(),
    event_row<InstanceCreationFailedEvent>(),   event_row<InstanceInstallProgressEvent>(),
    event_row<InstanceOperationStartedEvent>(), event_row<InstanceRemovedEvent>(),
    event_row<InstanceRepairFailedEvent>(),     event_row<InstanceRepairedEvent>(),
    event_row<InstanceRepairingEvent>(),        event_row<InstanceStatusEvent>(),
    event_row<LiveCrashEventEvent>(),           event_row<OperationCancelledEvent>(),
    event_row<PlaytimeSessionEvent>(),          event_row<ServerAutoRestartEvent>(),
};

}  // namespace

void emit_status(base::events::EventSink& events, const std::string& id, std::string_view status) {
  base::events::emit<InstanceStatusEvent>(events, {id, std::string(status)});
}

void emit_install_progress(base::events::EventSink& events, std::string_view instance_id,
                           std::string_view step, std::string_view message) {
  base::events::emit<InstanceInstallProgressEvent>(
      events, {std::string(instance_id), std::string(message), std::string(step)});
}

std::shared_ptr<game::InstallProgressSink> install_progress_events(base::events::EventSink& events) {
  return std::make_shared<InstallProgressEvents>(events);
}

std::span<const base::events::EventRow> event_rows() { return kEvents; }

}  // namespace corvane::instances
