/*
 * Supplies the demo's own parts to the framework's session: serializers for both sides and the
 * forward engines. Both engines work on the same forward manager, which links the groups that
 * analysis builds to the migration that processes them. The parts that read the source take the
 * provider from the session's source endpoint.
 */
#include "runner/demo/DemoSession.h"

#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "runner/demo/DemoAnalysisEngine.h"
#include "runner/demo/DemoItem.h"
#include "runner/demo/DemoMigrationEngine.h"
#include "runner/demo/DemoProvider.h"

namespace vantrel::runner::demo {

DemoProvider& DemoSession::Provider() const {
    // The endpoint comes from configuration and may be of another type, or absent; both give null
    // here and a message naming the session.
    auto* provider = dynamic_cast<DemoProvider*>(Source());
    if (!provider) {
        throw toolkit::MigrationException("Session '" + Id() + "' has no demo source endpoint.");
    }
    return *provider;
}

DemoSession::SerializerPtr DemoSession::CreateSourceSerializer() {
    return std::make_shared<DemoItemSerializer>(&Provider());
}

DemoSession::SerializerPtr DemoSession::CreateTargetSerializer() {
    return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
}

std::shared_ptr<framework::AnalysisEngineBase>
DemoSession::CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog>) {
    return std::make_shared<DemoAnalysisEngine>(*this, *ForwardManager(), Provider());
}

DemoSession::MigrationEnginePtr
DemoSession::CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog>) {
    return std::make_shared<DemoMigrationEngine>(*this, *ForwardManager());
}

} // namespace vantrel::runner::demo
