#pragma once

#include "store.h"

namespace memory_standin::settings {

// Automatic backups and synchronisations: one timer per library with a schedule, at its
// `nextRunAt`; each run arms the next. A run missed while the service was not running (the
// workspace was locked) is made up a minute after the service starts.
void arm_schedules(Store& store);

// At the service's start: arms the schedules of the libraries there are, and makes up the runs
// missed meanwhile. Makes nothing where there are no libraries yet.
void start(Store& store);

}  // namespace memory_standin::settings
