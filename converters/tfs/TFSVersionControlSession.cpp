/*
 * Supplies the parts of a TFS-to-TFS migration: the forward engines, the item serializers and the
 * source collection. The source endpoint gives a server name, which is resolved to a URI; the
 * collection opened from it is kept for later calls. Source items and the code that reads source
 * history reach the server through this one shared collection.
 */
#include "converters/tfs/TFSVersionControlSession.h"

#include "converters/tfs/TFSAnalysisEngine.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSMigrationEngine.h"
#include "converters/tfs/TFSProvider.h"
#include "converters/tfs/TFSSourceItemSerializer.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"

namespace vantrel::converters::tfs {

TFSVersionControlSession::TFSVersionControlSession() {
    SetConverterName(DisplayName);
    // TFS server paths compare ignoring case.
    SetPathMatcher(std::make_shared<framework::PathMatcher>('/', false));
}

std::string TFSVersionControlSession::PluginFileName() const {
    return PluginFileOf(reinterpret_cast<const void*>(&TFSMappingHelper::FindMapping));
}

TFSProvider& TFSVersionControlSession::Provider() const {
    // A missing endpoint and one of another type both end in the exception, since the cast gives
    // null for either.
    auto* provider = dynamic_cast<TFSProvider*>(Source());
    if (!provider) {
        throw toolkit::MigrationException("Session '" + Id() + "' has no TFS source endpoint.");
    }
    return *provider;
}

vantrel::tfs::TfsTeamProjectCollection& TFSVersionControlSession::SourceCollection() {
    // The lock covers the lookup as well as the opening, so threads that arrive together share one
    // collection instead of opening one each. The mutex is not recursive: nothing called below may
    // come back into this method.
    std::lock_guard guard(m_sourceLock);
    if (m_sourceCollection) {
        return *m_sourceCollection;
    }
    const std::string& name = Provider().Server();
    // The session's own configuration first: a tool builds sessions of a file that is not current.
    std::optional<std::string> uri = TfsServerUri(name);
    if (!uri) {
        const auto configuration = toolkit::MigrationConfiguration::Current();
        const toolkit::TfsServerConfiguration* server =
            configuration ? configuration->FindServer(name) : nullptr;
        if (server) {
            uri = server->Uri;
        }
    }
    if (!uri) {
        throw toolkit::MigrationException("The source server '" + name + "' of session '" + Id() +
                                          "' is not in the configuration's list of TFS servers.");
    }
    try {
        // When Open throws, the member stays empty and the next call tries again.
        m_sourceCollection = vantrel::tfs::TfsTeamProjectCollection::Open(*uri);
        m_sourceCollection->SetPageCacheKibibytes(SourcePageCacheKibibytes);
    } catch (const std::exception& e) {
        throw toolkit::MigrationException("The source collection '" + *uri + "' (server '" + name +
                                          "') cannot be opened: " + e.what());
    }
    return *m_sourceCollection;
}

vantrel::tfs::VersionControlServer& TFSVersionControlSession::SourceServer() {
    // The first call may open the collection, so this can throw whatever SourceCollection throws.
    return SourceCollection().GetVersionControlServer();
}

std::string TFSVersionControlSession::ValidateMappingRoot(const std::optional<std::string>& root,
                                                          bool) const {
    // A root of fewer than two characters cannot hold "$/", so a missing root, "" and "$" all
    // become the default. Anything longer is returned unchanged, and its form is not checked.
    if (!root || root->size() < 2) {
        return DefaultRootPath;
    }
    return *root;
}

TFSVersionControlSession::SerializerPtr TFSVersionControlSession::CreateSourceSerializer() {
    return std::make_shared<TFSSourceItemSerializer>(*this);
}

TFSVersionControlSession::SerializerPtr TFSVersionControlSession::CreateTargetSerializer() {
    // Target items keep the framework's own form; only source items need binding to another server
    // when they are read back.
    return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
}

std::shared_ptr<framework::AnalysisEngineBase>
TFSVersionControlSession::CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    // ForwardManager is dereferenced here and in the migration engine below, so it must exist
    // before either engine is created. Both engines also keep working with this session by
    // reference.
    auto engine = std::make_shared<TFSAnalysisEngine>(*this, *ForwardManager());
    engine->SetMessageLog(std::move(log));
    return engine;
}

TFSVersionControlSession::MigrationEnginePtr
TFSVersionControlSession::CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    auto engine = std::make_shared<TFSMigrationEngine>(*this, *ForwardManager());
    engine->SetMessageLog(std::move(log));
    return engine;
}

void TFSVersionControlSession::InitializeSession() {
    CommonVersionControlSession::InitializeSession();
    // The history reader relies on this entry when it asks whether a mapping root is mapped.
    EnsureRootMapping();
}

} // namespace vantrel::converters::tfs
