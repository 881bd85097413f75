#pragma once

#include "host_settings.h"

namespace quorl::standin::control {

// Holds an answer back as the fault asks: its delay, then its gate (a FIFO read to its end).
void hold_reply(const Fault* fault);

}  // namespace quorl::standin::control
