#pragma once

// The server's Event names a local "slots", which Qt defines as a keyword: the server's header
// with that macro out of the way, for the tools' Qt code.
#pragma push_macro("slots")
#undef slots
#include "platform/tfs/VersionControlServer.h"
#pragma pop_macro("slots")
