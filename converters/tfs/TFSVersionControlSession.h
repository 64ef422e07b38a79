#pragma once

#include "framework/CommonVersionControlSession.h"

#include <memory>
#include <mutex>

namespace vantrel::tfs {
class TfsTeamProjectCollection;
class VersionControlServer;
} // namespace vantrel::tfs

namespace vantrel::converters::tfs {

class TFSProvider;

// The session of a TFS-to-TFS migration: forward only, source and target items are the
// framework's TFS items.
class TFSVersionControlSession : public framework::CommonVersionControlSession {
public:
    static constexpr const char* DisplayName = "TFS-to-TFS converter";
    // The root a missing or too short mapping root becomes.
    static constexpr const char* DefaultRootPath = "$/";
    // The source's history is read about once, changeset by changeset: a smaller page cache than a
    // collection that takes check-ins keeps the analysis's memory from growing with the source.
    static constexpr int SourcePageCacheKibibytes = 1024;

    TFSVersionControlSession();

    // The session's source endpoint; MigrationException when it has none of this converter.
    TFSProvider& Provider() const;

    // The source collection, opened on first use from the TFS server list of the configuration the
    // session was built from (else the current one), under the
    // endpoint's server name: a MigrationException names a server the list lacks or a
    // collection that cannot be opened.
    vantrel::tfs::TfsTeamProjectCollection& SourceCollection();
    vantrel::tfs::VersionControlServer& SourceServer();

    std::string ValidateMappingRoot(const std::optional<std::string>& root, bool sourceSide) const override;

protected:
    SerializerPtr CreateSourceSerializer() override;
    SerializerPtr CreateTargetSerializer() override;
    std::shared_ptr<framework::AnalysisEngineBase>
    CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    MigrationEnginePtr
    CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) override;
    void InitializeSession() override;
    // The converter's own module, found from one of its functions (a program that links the
    // module holds copies of its type information, so the base's look-up could name the program).
    std::string PluginFileName() const override;

private:
    std::mutex m_sourceLock;
    std::shared_ptr<vantrel::tfs::TfsTeamProjectCollection> m_sourceCollection;
};

} // namespace vantrel::converters::tfs
