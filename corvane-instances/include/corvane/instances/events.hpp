// SPDX-License-Identifier: MIT
// The events of instances: their creation, installation, repair, status,
// conversion and duplication, the game process's own crash reports, play
// sessions and a server's automatic restart. Fields are declared in ascending
// key order, the order in which the page has always received them.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "corvane/base/events.hpp"
#include "corvane/game/loader_install.hpp"

namespace corvane::instances {

struct InstanceCreated {
  std::string id;
  std::string name;
};
CORVANE_RECORD(InstanceCreated, "InstanceCreated", field(&InstanceCreated::id, "id"),
               field(&InstanceCreated::name, "name"))

// A creation has started; `status` is "creating".
struct InstanceCreating {
  std::string id;
  std::string name;
  std::string status;
};
CORVANE_RECORD(InstanceCreating, "InstanceCreating", field(&InstanceCreating::id, "id"),
               field(&InstanceCreating::name, "name"), field(&InstanceCreating::status, "status"))

struct InstanceCreationFailed {
  std::string error;
  std::string id;
};
CORVANE_RECORD(InstanceCreationFailed, "InstanceCreationFailed",
               field(&InstanceCreationFailed::error, "error"), field(&InstanceCreationFailed::id, "id"))

// A cancellable operation on the instance has begun under this id.
struct InstanceOperationStarted {
  std::string instance_id;
  std::string operation_id;
};
CORVANE_RECORD(InstanceOperationStarted, "InstanceOperationStarted",
               field(&InstanceOperationStarted::instance_id, "instance_id"),
               field(&InstanceOperationStarted::operation_id, "operation_id"))

struct InstanceRemoved {
  std::string id;
};
CORVANE_RECORD(InstanceRemoved, "InstanceRemoved", field(&InstanceRemoved::id, "id"))

// A repair has started; `status` is "repairing".
struct InstanceRepairing {
  std::string id;
  std::string status;
};
CORVANE_RECORD(InstanceRepairing, "InstanceRepairing", field(&InstanceRepairing::id, "id"),
               field(&InstanceRepairing::status, "status"))

struct InstanceRepaired {
  std::string id;
  std::string name;
};
CORVANE_RECORD(InstanceRepaired, "InstanceRepaired", field(&InstanceRepaired::id, "id"),
               field(&InstanceRepaired::name, "name"))

// A cancelled repair also names the status the instance went back to.
struct InstanceRepairFailed {
  std::string error;
  std::string id;
  std::optional<std::string> status;
};
CORVANE_RECORD(InstanceRepairFailed, "InstanceRepairFailed", field(&InstanceRepairFailed::error, "error"),
               field(&InstanceRepairFailed::id, "id"),
               field(&InstanceRepairFailed::status, "status").skip_if_none())

struct InstanceStatusChanged {
  std::string id;
  std::string status;
};
CORVANE_RECORD(InstanceStatusChanged, "InstanceStatusChanged", field(&InstanceStatusChanged::id, "id"),
               field(&InstanceStatusChanged::status, "status"))

// One step of an installation or repair: "java", "minecraft", "loader",
// "checking", "complete".
struct InstanceInstallProgress {
  std::string id;
  std::string message;
  std::string step;
};
CORVANE_RECORD(InstanceInstallProgress, "InstanceInstallProgress", field(&InstanceInstallProgress::id, "id"),
               field(&InstanceInstallProgress::message, "message"),
               field(&InstanceInstallProgress::step, "step"))

// What the watcher of a client's process tells: "started", "warning" (an
// error line, with its text and number), "crash" (the last output and its
// problems) and "stopped".
struct LiveCrashEvent {
  std::string instance_id;
  std::optional<std::uint32_t> line_number{};
  std::optional<std::string> message{};
  std::optional<std::string> output{};
  std::optional<nlohmann::json> problems{};
  std::optional<std::string> timestamp{};
  std::string type;
};
CORVANE_RECORD(LiveCrashEvent, "LiveCrashEvent", field(&LiveCrashEvent::instance_id, "instance_id"),
               field(&LiveCrashEvent::line_number, "line_number").skip_if_none(),
               field(&LiveCrashEvent::message, "message").skip_if_none(),
               field(&LiveCrashEvent::output, "output").skip_if_none(),
               field(&LiveCrashEvent::problems, "problems").skip_if_none(),
               field(&LiveCrashEvent::timestamp, "timestamp").skip_if_none(),
               field(&LiveCrashEvent::type, "type"))

// A play session "started" (with its start) or "ended" (with its outcome, its
// length and the instance's new total, null when the instance is gone).
struct PlaytimeSession {
  std::string instance_id;
  std::optional<std::string> outcome;
  std::int64_t session_id = 0;
  std::optional<std::int64_t> session_secs;
  std::optional<std::string> started_at;
  std::optional<std::optional<std::int64_t>> total_playtime;
  std::string type;
};
CORVANE_RECORD(PlaytimeSession, "PlaytimeSession", field(&PlaytimeSession::instance_id, "instance_id"),
               field(&PlaytimeSession::outcome, "outcome").skip_if_none(),
               field(&PlaytimeSession::session_id, "session_id"),
               field(&PlaytimeSession::session_secs, "session_secs").skip_if_none(),
               field(&PlaytimeSession::started_at, "started_at").skip_if_none(),
               field(&PlaytimeSession::total_playtime, "total_playtime").skip_if_none(),
               field(&PlaytimeSession::type, "type"))

// A crashed server starts again after the delay, or the restarts gave up.
struct ServerAutoRestart {
  std::int64_t delay_seconds = 0;
  bool gave_up = false;
  std::string instance_id;
};
CORVANE_RECORD(ServerAutoRestart, "ServerAutoRestart",
               field(&ServerAutoRestart::delay_seconds, "delay_seconds"),
               field(&ServerAutoRestart::gave_up, "gave_up"),
               field(&ServerAutoRestart::instance_id, "instance_id"))

// A stage of a conversion; the last one of a client turned server counts the
// client-only mods it switched off.
struct ConversionProgress {
  std::optional<std::uint64_t> disabled_mods;
  std::string message;
  std::string stage;
};
CORVANE_RECORD(ConversionProgress, "ConversionProgress",
               field(&ConversionProgress::disabled_mods, "disabled_mods").skip_if_none(),
               field(&ConversionProgress::message, "message"), field(&ConversionProgress::stage, "stage"))

struct DuplicationProgress {
  std::string message;
  std::string stage;
};
CORVANE_RECORD(DuplicationProgress, "DuplicationProgress", field(&DuplicationProgress::message, "message"),
               field(&DuplicationProgress::stage, "stage"))

// A registered operation was cancelled; `status` is "cancelled".
struct OperationCancelled {
  std::string id;
  std::string status;
};
CORVANE_RECORD(OperationCancelled, "OperationCancelled", field(&OperationCancelled::id, "id"),
               field(&OperationCancelled::status, "status"))

using InstanceCreatedEvent = base::events::Event<"instance-created", InstanceCreated>;
using InstanceCreatingEvent = base::events::Event<"instance-creating", InstanceCreating>;
using InstanceCreationFailedEvent = base::events::Event<"instance-creation-failed", InstanceCreationFailed>;
using InstanceOperationStartedEvent =
    base::events::Event<"instance-operation-started", InstanceOperationStarted>;
using InstanceRemovedEvent = base::events::Event<"instance-removed", InstanceRemoved>;
using InstanceRepairingEvent = base::events::Event<"instance-repairing", InstanceRepairing>;
using InstanceRepairedEvent = base::events::Event<"instance-repaired", InstanceRepaired>;
using InstanceRepairFailedEvent = base::events::Event<"instance-repair-failed", InstanceRepairFailed>;
using InstanceStatusEvent = base::events::Event<"instance-status-changed", InstanceStatusChanged>;
using InstanceInstallProgressEvent =
    base::events::Event<"instance-install-progress", InstanceInstallProgress>;
using LiveCrashEventEvent = base::events::Event<"live-crash-event", LiveCrashEvent>;
using PlaytimeSessionEvent = base::events::Event<"playtime-session", PlaytimeSession>;
using ServerAutoRestartEvent = base::events::Event<"server-auto-restart", ServerAutoRestart>;
using ConversionProgressEvent = base::events::Event<"conversion-progress", ConversionProgress>;
using DuplicationProgressEvent = base::events::Event<"duplication-progress", DuplicationProgress>;
using OperationCancelledEvent = base::events::Event<"operation-cancelled", OperationCancelled>;

// Sends "instance-status-changed".
void emit_status(base::events::EventSink& events, const std::string& id, std::string_view status);
// Sends "instance-install-progress".
void emit_install_progress(base::events::EventSink& events, std::string_view instance_id,
                           std::string_view step, std::string_view message);

// The loader installers' progress texts as "instance-install-progress" events
// of step "loader".
std::shared_ptr<game::InstallProgressSink> install_progress_events(base::events::EventSink& events);

// Every event above, for the page's types.
std::span<const base::events::EventRow> event_rows();

}  // namespace corvane::instances
