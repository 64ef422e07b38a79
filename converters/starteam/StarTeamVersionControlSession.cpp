/*
 * Plugs the StarTeam parts into the framework's session: the source endpoint, the item serialisers
 * for both sides, and the engines. Work runs in one direction only, from StarTeam to the target,
 * so the forward methods build engines and the backward ones return null. Both forward engines get
 * this session, the same forward manager and the session's message log. The folder mappings are
 * grouped by view once the base session has initialised.
 */
#include "converters/starteam/StarTeamVersionControlSession.h"

#include "converters/starteam/ResourceStrings.h"
#include "converters/starteam/StarTeamAnalysisEngine.h"
#include "converters/starteam/StarTeamMigrationEngine.h"
#include "converters/starteam/StarTeamMigrationItemSerializer.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamProviderFactory.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/TfsMigrationItem.h"

namespace vantrel::converters::starteam {

StarTeamVersionControlSession::StarTeamVersionControlSession() {
    SetConverterName(ResourceStrings::ConverterDisplayName());
}

// The checked cast gives null both for no source and for a source of another type, so callers have
// to test the result.
StarTeamProvider* StarTeamVersionControlSession::Provider() const {
    return dynamic_cast<StarTeamProvider*>(Source());
}

const std::string& StarTeamVersionControlSession::PathSeparator() const {
    // Static because the method returns a reference, which must outlive the call. The literal is a
    // single backslash, escaped.
    static const std::string separator = "\\";
    return separator;
}

void StarTeamVersionControlSession::InitializeSession() {
    framework::CommonVersionControlSession::InitializeSession();
    BuildBranchMappings();
}

StarTeamVersionControlSession::SerializerPtr StarTeamVersionControlSession::CreateSourceSerializer() {
    return std::make_shared<StarTeamMigrationItemSerializer>();
}

StarTeamVersionControlSession::SerializerPtr StarTeamVersionControlSession::CreateTargetSerializer() {
    return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
}

std::shared_ptr<framework::AnalysisEngineBase> StarTeamVersionControlSession::CreateForwardAnalysisEngine(
    std::shared_ptr<framework::SessionMessageLog> log) {
    // The forward manager must exist before this is called, as it is dereferenced here.
    auto engine = std::make_shared<StarTeamAnalysisEngine>(*this, *ForwardManager());
    // The session's own log, whatever the framework hands over.
    engine->SetMessageLog(MessageLog());
    return engine;
}

std::shared_ptr<framework::AnalysisEngineBase> StarTeamVersionControlSession::CreateBackwardAnalysisEngine(
    std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

StarTeamVersionControlSession::MigrationEnginePtr StarTeamVersionControlSession::CreateForwardMigrationEngine(
    std::shared_ptr<framework::SessionMessageLog> log) {
    auto engine = std::make_shared<StarTeamMigrationEngine>(*this, *ForwardManager());
    engine->SetMessageLog(MessageLog());
    return engine;
}

StarTeamVersionControlSession::MigrationEnginePtr
StarTeamVersionControlSession::CreateBackwardMigrationEngine(
    std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

std::string StarTeamVersionControlSession::PluginFileName() const {
    // The address of any function in this library would identify its file. ForClassName can serve
    // because it is static: a pointer to a non-static member could not be cast to a plain address.
    return PluginFileOf(reinterpret_cast<const void*>(&StarTeamProviderFactory::ForClassName));
}

} // namespace vantrel::converters::starteam
