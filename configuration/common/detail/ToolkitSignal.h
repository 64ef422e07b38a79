#pragma once

// The framework's Signal names a local "slots", which Qt defines as a keyword: include it (and the
// runner's header, which uses it) with that macro out of the way.
#pragma push_macro("slots")
#undef slots
#include "platform/toolkit/Signal.h"
#include "runner/MigrationRunner.h"
#pragma pop_macro("slots")
