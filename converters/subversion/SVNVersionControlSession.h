#pragma once

#include "framework/CommonVersionControlSession.h"

#include <string_view>

namespace vantrel::converters::subversion {

class SVNProvider;

// The Subversion converter's session: it makes the converter's item serialiser and engines, gives
// empty mapping roots their defaults, puts the cloaked root mapping first, and passes over the TFS
// workspace failures that a Subversion revision causes harmlessly (detail/IgnoredFailurePatterns).
class SVNVersionControlSession : public framework::CommonVersionControlSession {
public:
    SVNVersionControlSession();

    // The source endpoint, or null when the session has none of this converter.
    SVNProvider* Provider() const;

    // A failure the Subversion patterns match is traced, logged as a Warning and passed over;
    // everything else takes the framework's way.
    void NonFatalError(const void* sender, const tfs::ExceptionEventArgs& e) override;

    static constexpr std::string_view DefaultSourceRoot = "/";
    static constexpr std::string_view DefaultTargetRoot = "$/";

protected:
    void InitializeSession() override;

    SerializerPtr CreateSourceSerializer() override;
    SerializerPtr CreateTargetSerializer() override;
    // The Subversion analysis and migration engines; there is no backward direction.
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

    // The plug-in's file, found from code of this library: a program that links the library may
    // hold a copy of the session's type information, which would name the program instead.
    std::string PluginFileName() const override;
};

} // namespace vantrel::converters::subversion
