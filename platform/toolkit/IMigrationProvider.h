#pragma once

#include "platform/toolkit/IConfigFactory.h"
#include "platform/toolkit/MigrationTypes.h"

#include <string>

namespace vantrel::toolkit {

// A session as the runner drives it: started in one of the running modes, asked to stop
// (repeatedly), aborted on a start failure, polled until it no longer runs.
class IMigrationProvider : public ConfigObject {
public:
    virtual const std::string& Id() const = 0;

    virtual void SynchronizeFull() = 0;
    virtual void Synchronize(SystemType primary) = 0;
    // Service mode: keep the session running until stopped.
    virtual void Start() = 0;
    // Asks the session to stop at its next check; returns at once.
    virtual void Stop() = 0;
    virtual void Abort() = 0;
    virtual bool IsRunning() const = 0;
    virtual bool IsAborted() const = 0;
};

} // namespace vantrel::toolkit
