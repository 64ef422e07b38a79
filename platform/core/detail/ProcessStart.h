#pragma once

#include "platform/core/Process.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel::core::detail {

// The child's environment as "NAME=value" entries: inherited (unless told not to) minus the
// removed names, then the overrides.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options);

// The descriptors the child gets as stdin, stdout and stderr; the caller keeps the others.
struct ChildStreams {
    int Stdin = -1;
    int Stdout = -1;
    int Stderr = -1;
};

// Spawns the child with its streams, a cleared signal mask, default signal actions, SIGTERM
// when the calling thread ends (so it dies with us) and, when asked, a new session. Throws
// ProcessError naming the program.
pid_t SpawnChild(const ProcessOptions& options, const ChildStreams& streams);

} // namespace vantrel::core::detail
