/*
 * Connects the Subversion converter to the framework's version control session, with Subversion as
 * the source and TFS as the target. The session supplies a serializer for each side and creates
 * the analysis and migration engines, both tied to the forward manager. Only the forward direction
 * exists, so the backward factories return null. It also fills in missing mapping roots and
 * decides which TFS failures a migration may pass over.
 */
#include "converters/subversion/SVNVersionControlSession.h"

#include "converters/subversion/ResourceStrings.h"
#include "converters/subversion/SVNAnalysisEngine.h"
#include "converters/subversion/SVNMigrationEngine.h"
#include "converters/subversion/SVNMigrationItemSerializer.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNProviderFactory.h"
#include "converters/subversion/detail/IgnoredFailurePatterns.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TraceManager.h"

namespace vantrel::converters::subversion {

using toolkit::TraceManager;

SVNVersionControlSession::SVNVersionControlSession() {
    SetConverterName(ResourceStrings::ConverterDisplayName());
}

// Gives null when the source is not an SVNProvider, so the result needs a check before use.
SVNProvider* SVNVersionControlSession::Provider() const {
    return dynamic_cast<SVNProvider*>(Source());
}

void SVNVersionControlSession::InitializeSession() {
    framework::CommonVersionControlSession::InitializeSession();
    EnsureRootMapping();
}

SVNVersionControlSession::SerializerPtr SVNVersionControlSession::CreateSourceSerializer() {
    return std::make_shared<SVNMigrationItemSerializer>();
}

SVNVersionControlSession::SerializerPtr SVNVersionControlSession::CreateTargetSerializer() {
    return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
}

std::shared_ptr<framework::AnalysisEngineBase>
SVNVersionControlSession::CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    // ForwardManager() is dereferenced here and in the migration engine's factory, so it must be
    // set before either engine is requested.
    auto engine = std::make_shared<SVNAnalysisEngine>(*this, *ForwardManager());
    engine->SetMessageLog(std::move(log));
    return engine;
}

std::shared_ptr<framework::AnalysisEngineBase>
SVNVersionControlSession::CreateBackwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

SVNVersionControlSession::MigrationEnginePtr
SVNVersionControlSession::CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return std::make_shared<SVNMigrationEngine>(*this, *ForwardManager(), std::move(log));
}

SVNVersionControlSession::MigrationEnginePtr
SVNVersionControlSession::CreateBackwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

// Replaces a missing or too short root with the default and returns any other text unchanged. On
// the target side, a single character such as $ counts as too short, while $/ is kept.
std::string SVNVersionControlSession::ValidateMappingRoot(const std::optional<std::string>& root,
                                                          bool sourceSide) const {
    if (sourceSide) {
        return !root || root->empty() ? std::string(DefaultSourceRoot) : *root;
    }
    return !root || root->size() < 2 ? std::string(DefaultTargetRoot) : *root;
}

std::string SVNVersionControlSession::PluginFileName() const {
    return PluginFileOf(reinterpret_cast<const void*>(&SVNProviderFactory::ForClassName));
}

// An attached exception takes precedence and is rethrown before the failure is looked at.
void SVNVersionControlSession::NonFatalError(const void* sender, const tfs::ExceptionEventArgs& e) {
    if (e.Exception) {
        std::rethrow_exception(e.Exception);
    }
    if (e.Failure && e.Failure->Severity == tfs::SeverityType::Error) {
        const tfs::Failure& failure = *e.Failure;
        // Only failures of severity Error whose message matches an ignored pattern are passed
        // over. They are traced and logged as a warning, and the return keeps them from the
        // framework's handling below.
        if (detail::MatchIgnoredFailure(failure.Message)) {
            TraceManager::TraceError((failure.Code.empty() ? std::string("(no code)") : failure.Code) +
                                     " - " + failure.Message);
            const std::string text = "The TFS workspace reported a change that is already pending, which a "
                                     "Subversion revision may ask for twice; it was passed over: " +
                                     failure.Message;
            TraceManager::TraceWarning(text);
            MessageLog()->AddMessage(framework::SessionMessageLog::MessageType::Warning,
                                     framework::SessionMessageLog::Phase::Migration, failure.ServerItem,
                                     text);
            return;
        }
    }
    // Warnings are traced there and end; other failures get the framework's handling.
    framework::CommonVersionControlSession::NonFatalError(sender, e);
}

} // namespace vantrel::converters::subversion
