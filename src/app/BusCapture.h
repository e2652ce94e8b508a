#pragma once

#include "app/CaptureRequest.h"

#include <optional>

// A capture handed to the copy that holds com.kestrova.Pictavo on the
// session bus.  That copy may not be reachable through the runtime
// folder's socket: a desktop whose key bindings run commands as another
// user, or with another runtime folder, still shares the session bus.
namespace BusCapture {

// Its answer; nothing when no copy is on the session bus.
std::optional<CaptureResult> request(const CaptureRequest& request, int timeoutMs);

} // namespace BusCapture
