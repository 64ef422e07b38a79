#pragma once

#include <memory>

namespace vantrel::toolkit {
class ChangeGrouping;
}

namespace vantrel::framework {

// What a session runs on its migration thread: the engine that checks the pending change groups
// into TFS. The converter framework's migration engine derives from it, so the session can reach
// the group being migrated while it handles a workspace failure.
class MigrationEngineBase {
public:
    virtual ~MigrationEngineBase() = default;
    virtual void Run() = 0;
    // The change group being migrated, or null between groups.
    virtual std::shared_ptr<toolkit::ChangeGrouping> CurrentChangeGroup() const { return nullptr; }
};

} // namespace vantrel::framework
