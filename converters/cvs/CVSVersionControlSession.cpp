/*
 * Sorts the configured mappings by the branch named in their source and answers which ones apply
 * to a given branch. InitializeSession fills the table a single time under m_cvsBranchLock;
 * GetBranchMappings reads it under the same lock and leaves the answer to the framework until the
 * table exists. The other overrides give the framework its serialisers, forward engines and
 * default roots, while the backward factories return null.
 */
#include "converters/cvs/CVSVersionControlSession.h"

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSMigrationEngine.h"
#include "converters/cvs/CVSMigrationItemSerializer.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSProviderFactory.h"
#include "converters/cvs/ResourceStrings.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/TfsMigrationItem.h"

namespace vantrel::converters::cvs {

CVSVersionControlSession::CVSVersionControlSession() {
    SetConverterName(ResourceStrings::ConverterDisplayName());
}

CVSProvider* CVSVersionControlSession::Provider() const {
    // The cast gives null both for a missing source and for an endpoint of another type, so
    // callers have to test the result.
    return dynamic_cast<CVSProvider*>(Source());
}

void CVSVersionControlSession::InitializeSession() {
    framework::CommonVersionControlSession::InitializeSession();
    {
        std::lock_guard guard(m_cvsBranchLock);
        // Without the flag a second initialisation would append the same mappings again and double
        // each branch's list.
        if (!m_cvsBranchMappingsBuilt) {
            for (const auto& mapping : Mappings()) {
                std::string path;
                std::string branch;
                // A source "BR:/src" is filed under "BR" with the source "/src"; a plain "/src"
                // goes under "", the trunk.
                SplitBranchPrefix(mapping.Source, path, branch);
                toolkit::VersionControlMapping copy = mapping;
                copy.Source = path;
                m_cvsBranchMappings[branch].push_back(std::move(copy));
            }
            m_cvsBranchMappingsBuilt = true;
        }
    }
    // Called after the lock is released: std::mutex is not recursive, so reaching
    // GetBranchMappings from here with it held would deadlock.
    BuildBranchMappings();
}

CVSVersionControlSession::MappingList
CVSVersionControlSession::GetBranchMappings(std::string_view branch) const {
    std::lock_guard guard(m_cvsBranchLock);
    if (!m_cvsBranchMappingsBuilt) {
        return framework::CommonVersionControlSession::GetBranchMappings(branch);
    }
    // A branch with sources of its own gets just those; the template's mappings are not added to
    // them.
    if (const auto own = m_cvsBranchMappings.find(branch); own != m_cvsBranchMappings.end()) {
        return own->second;
    }
    const auto templates = m_cvsBranchMappings.find(DefaultBranchKey);
    // The template does not stand in for the trunk: without plain sources the trunk has no
    // mappings.
    if (branch.empty() || templates == m_cvsBranchMappings.end()) {
        return {};
    }
    MappingList mappings;
    for (const auto& mapping : templates->second) {
        // Without the placeholder, different branches would all be written into one target folder.
        if (mapping.Target.find(BranchPlaceholder) == std::string::npos) {
            throw toolkit::MigrationException(
                "The template mapping " + std::string(DefaultBranchKey) + ":" + mapping.Source + " -> " +
                mapping.Target + " has no " + std::string(BranchPlaceholder) +
                " in its target, so it cannot be used for the branch " + std::string(branch) + ".");
        }
        toolkit::VersionControlMapping copy = mapping;
        // The target "$/Sample/b/{branch}" asked for "ANY" becomes "$/Sample/b/ANY"; the stored
        // template stays as it is for the next branch.
        copy.Target = core::ReplaceAll(mapping.Target, BranchPlaceholder, branch);
        mappings.push_back(std::move(copy));
    }
    return mappings;
}

CVSVersionControlSession::SerializerPtr CVSVersionControlSession::CreateSourceSerializer() {
    return std::make_shared<CVSMigrationItemSerializer>();
}

CVSVersionControlSession::SerializerPtr CVSVersionControlSession::CreateTargetSerializer() {
    return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
}

std::shared_ptr<framework::AnalysisEngineBase>
CVSVersionControlSession::CreateForwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    auto engine = std::make_shared<CVSAnalysisEngine>(*this, *ForwardManager());
    engine->SetMessageLog(std::move(log));
    return engine;
}

std::shared_ptr<framework::AnalysisEngineBase>
CVSVersionControlSession::CreateBackwardAnalysisEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

CVSVersionControlSession::MigrationEnginePtr
CVSVersionControlSession::CreateForwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return std::make_shared<CVSMigrationEngine>(*this, *ForwardManager(), std::move(log));
}

CVSVersionControlSession::MigrationEnginePtr
CVSVersionControlSession::CreateBackwardMigrationEngine(std::shared_ptr<framework::SessionMessageLog> log) {
    return nullptr;
}

std::string CVSVersionControlSession::ValidateMappingRoot(const std::optional<std::string>& root,
                                                          bool sourceSide) const {
    if (sourceSide)
        return !root || root->empty() ? std::string(DefaultSourceRoot) : *root;
    // A lone "$" is too short to be a root and becomes "$/".
    return !root || root->size() < 2 ? std::string(DefaultTargetRoot) : *root;
}

std::string CVSVersionControlSession::PluginFileName() const {
    // The function serves merely as an address inside this library.
    return PluginFileOf(reinterpret_cast<const void*>(&CVSProviderFactory::ForClassName));
}

} // namespace vantrel::converters::cvs
