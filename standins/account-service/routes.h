#pragma once

#include <httplib.h>

#include "faults.h"
#include "request_log.h"
#include "store.h"

namespace quorl::standin {

// Serves the authorisation page and the client-session API on `server`, with the fault knobs
// applied before every route and every answered request logged.
void install_routes(httplib::Server& server, Store& store, FaultControl& faults, RequestLog& log);

}  // namespace quorl::standin
