#pragma once

#include "framework/CommonVersionControlSession.h"

namespace vantrel::runner::demo {

class DemoProvider;

// The session of the demo converter: the converter framework's session with the demo's
// serialisers and engines.
class DemoSession : public framework::CommonVersionControlSession {
public:
    DemoSession() { SetConverterName("Demo converter"); }

protected:
    SerializerPtr CreateSourceSerializer() override;
    SerializerPtr CreateTargetSerializer() override;
    std::shared_ptr<framework::AnalysisEngineBase>
    CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    MigrationEnginePtr
    CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) override;

private:
    DemoProvider& Provider() const;
};

} // namespace vantrel::runner::demo
