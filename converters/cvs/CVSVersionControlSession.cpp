#include "converters/cvs/CVSVersionControlSession.h"

#include "converters/cvs/CVSMigrationItemSerializer.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSProviderFactory.h"
#include "converters/cvs/ResourceStrings.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <dlfcn.h>

namespace vantrel::converters::cvs {

namespace {

[[noreturn]] void NotYetSupported(const std::string& what) {
    throw toolkit::MigrationException(core::ReplaceAll(ResourceStrings::NotYetSupported(), "{0}", what));
}

} // namespace

CVSVersionControlSession::CVSVersionControlSession() {
    SetConverterName(ResourceStrings::ConverterDisplayName());
}

CVSProvider* CVSVersionControlSession::Provider() const {
    return dynamic_cast<CVSProvider*>(Source());
}

void CVSVersionControlSession::InitializeSession() {
    framework::CommonVersionControlSession::InitializeSession();
    BuildBranchMappings();
}

CVSVersionControlSession::SerializerPtr CVSVersionControlSession::CreateSourceSerializer() {
    return std::make_shared<CVSMigrationItemSerializer>();
}

CVSVersionControlSession::SerializerPtr CVSVersionControlSession::CreateTargetSerializer() {
    return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
}

std::shared_ptr<framework::AnalysisEngineBase>
CVSVersionControlSession::CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    NotYetSupported("analysis engine");
}

std::shared_ptr<framework::AnalysisEngineBase>
CVSVersionControlSession::CreateBackwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

CVSVersionControlSession::MigrationEnginePtr
CVSVersionControlSession::CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    NotYetSupported("migration engine");
}

CVSVersionControlSession::MigrationEnginePtr
CVSVersionControlSession::CreateBackwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

std::string CVSVersionControlSession::ValidateMappingRoot(const std::optional<std::string>& root,
                                                          bool sourceSide) const {
    if (sourceSide)
        return !root || root->empty() ? std::string(DefaultSourceRoot) : *root;
    return !root || root->size() < 2 ? std::string(DefaultTargetRoot) : *root;
}

std::string CVSVersionControlSession::PluginFileName() const {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&CVSProviderFactory::ForClassName), &info) != 0 &&
        info.dli_fname)
        return info.dli_fname;
    return framework::CommonVersionControlSession::PluginFileName();
}

} // namespace vantrel::converters::cvs
