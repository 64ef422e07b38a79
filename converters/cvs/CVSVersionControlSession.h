#pragma once

#include "framework/CommonVersionControlSession.h"

#include <map>
#include <mutex>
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

    // The mappings of a branch ("" the trunk): the sources "BR:/path" of the branch, else the
    // template "*:/path" with {branch} in the target replaced, for the trunk the plain sources.
    // Unlike the framework's table, a source of the module's root ("/", "BR:/") is a mapping of its
    // branch like any other: a CVS module is most often mapped whole.
    MappingList GetBranchMappings(std::string_view branch) const override;

    static constexpr std::string_view DefaultSourceRoot = "/";
    static constexpr std::string_view DefaultTargetRoot = "$/";

protected:
    void InitializeSession() override;

    SerializerPtr CreateSourceSerializer() override;
    SerializerPtr CreateTargetSerializer() override;
    // The CVS analysis and migration engines; there is no backward direction.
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

private:
    // The configured mappings by branch, taken before the framework adds its root mapping.
    std::map<std::string, MappingList, std::less<>> m_cvsBranchMappings;
    bool m_cvsBranchMappingsBuilt = false;
    mutable std::mutex m_cvsBranchLock;
};

} // namespace vantrel::converters::cvs
