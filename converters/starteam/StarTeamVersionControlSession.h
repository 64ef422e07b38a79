#pragma once

#include "framework/CommonVersionControlSession.h"

#include <string>

namespace vantrel::converters::starteam {

class StarTeamProvider;

// The StarTeam converter's session: the converter's item serialiser and engines, source paths
// under '\', and folder mappings whose source paths name a view before the path ("VIEW:PATH"),
// grouped by view at start.
class StarTeamVersionControlSession : public framework::CommonVersionControlSession {
public:
    StarTeamVersionControlSession();

    // The source endpoint, or null when the session has none of this converter.
    StarTeamProvider* Provider() const;

    const std::string& PathSeparator() const override;

    // Groups the folder mappings by view, as the start of the session does; for hosts and tests
    // that ask mapping questions of a session they do not start.
    void GroupMappingsByView() { BuildBranchMappings(); }

protected:
    void InitializeSession() override;

    SerializerPtr CreateSourceSerializer() override;
    SerializerPtr CreateTargetSerializer() override;
    std::shared_ptr<framework::AnalysisEngineBase>
    CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    std::shared_ptr<framework::AnalysisEngineBase>
    CreateBackwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    MigrationEnginePtr
    CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    MigrationEnginePtr
    CreateBackwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) override;

    // The plug-in's file, found from code of this library.
    std::string PluginFileName() const override;
};

} // namespace vantrel::converters::starteam
