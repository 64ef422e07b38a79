#pragma once

#include "framework/CommonVersionControlSession.h"

#include <string_view>

namespace vantrel::converters::cvs {

class CVSProvider;

// The CVS converter's session: it makes the converter's item serialiser (and, with the CVS
// engines, its engines), gives empty mapping roots their defaults and builds the per-branch
// mapping table that the log parser's branch filter asks.
class CVSVersionControlSession : public framework::CommonVersionControlSession {
public:
    CVSVersionControlSession();

    // The source endpoint, or null when the session has none of this converter.
    CVSProvider* Provider() const;

    static constexpr std::string_view DefaultSourceRoot = "/";
    static constexpr std::string_view DefaultTargetRoot = "$/";

protected:
    void InitializeSession() override;

    SerializerPtr CreateSourceSerializer() override;
    SerializerPtr CreateTargetSerializer() override;
    // The CVS analysis and migration engines are not in this build yet: both raise a
    // MigrationException that says so. There is no backward direction.
    std::shared_ptr<framework::AnalysisEngineBase>
    CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    std::shared_ptr<framework::AnalysisEngineBase>
    CreateBackwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    MigrationEnginePtr
    CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    MigrationEnginePtr
    CreateBackwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) override;

    // Source side: an empty or absent root becomes DefaultSourceRoot. Target side: an absent root
    // or one shorter than two characters becomes DefaultTargetRoot. Others come back unchanged.
    std::string ValidateMappingRoot(const std::optional<std::string>& root, bool sourceSide) const override;

    // The plug-in's file, found from code of this library.
    std::string PluginFileName() const override;
};

} // namespace vantrel::converters::cvs
