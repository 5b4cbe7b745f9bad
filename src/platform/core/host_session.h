// A host's session: the state of its one open window, of the host's own
// type, made by Open and gone after Close. Offered to the hosts, so that
// each only says how its session starts.
#pragma once

#include <optional>

#include "platform/core/host.h"

namespace kit {

// The open session; empty before Open and after Close. Never destroyed at
// exit: a display that is gone must not be torn down through.
template <typename Session>
std::optional<Session>& TheSession() {
  static auto* const session = new std::optional<Session>;
  return *session;
}

// Open's way: a fresh session, started by start(session), which is kept
// only where it opened; a start that fails half-way leaves nothing open.
template <typename Session, typename Start>
host::Opened OpenSession(Start&& start) {
  std::optional<Session>& session = TheSession<Session>();
  session.emplace();
  const host::Opened opened = start(*session);
  if (opened != host::Opened::Yes) {
    session.reset();
  }
  return opened;
}

}  // namespace kit
