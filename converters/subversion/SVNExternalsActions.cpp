// The migration engine's externals-file actions: the analysis made them for folders whose
// svn:externals definition was added, changed or removed; here the file's add or edit is pended
// with its text made from the definition at the revision, or its delete is pended.

#include "converters/subversion/SVNMigrationEngine.h"

#include "converters/subversion/SVNAnalysisAlgorithms.h"
#include "converters/subversion/SVNChangeset.h"
#include "converters/subversion/SVNExternalsFile.h"
#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/svn/SvnErrors.h"
#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsUtil.h"
#include "platform/toolkit/TraceManager.h"

#include <charconv>

namespace vantrel::converters::subversion {

using toolkit::MigrationException;
using toolkit::TraceManager;

namespace {

std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void SVNMigrationEngine::Unknown(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    switch (action.Action()) {
    case SVNAnalysisAlgorithms::ExternalsFileAdded:
        PendExternalsAdd(action, context);
        break;
    case SVNAnalysisAlgorithms::ExternalsFileChanged:
        PendExternalsEdit(action, context);
        break;
    case SVNAnalysisAlgorithms::ExternalsFileDeleted:
        PendExternalsDelete(action, context);
        break;
    default:
        CommonMigrationEngine::Unknown(action, context);
    }
}

void SVNMigrationEngine::PendExternalsAdd(toolkit::IMigrationAction& action,
                                          toolkit::BatchingContext& context) {
    try {
        context.PendAdd(WriteExternalsFile(action), action.SourceItem());
    } catch (const tfs::MappingNotFoundException& failure) {
        SkipUnmappedExternals(action, failure);
    }
}

void SVNMigrationEngine::PendExternalsEdit(toolkit::IMigrationAction& action,
                                           toolkit::BatchingContext& context) {
    try {
        context.PendEdit(WriteExternalsFile(action), action.SourceItem());
    } catch (const tfs::MappingNotFoundException& failure) {
        SkipUnmappedExternals(action, failure);
    }
}

void SVNMigrationEngine::PendExternalsDelete(toolkit::IMigrationAction& action,
                                             toolkit::BatchingContext& context) {
    try {
        context.PendDelete(ExternalsFilePath(action), tfs::RecursionType::None);
    } catch (const tfs::MappingNotFoundException& failure) {
        SkipUnmappedExternals(action, failure);
    }
}

void SVNMigrationEngine::SkipUnmappedExternals(toolkit::IMigrationAction& action,
                                               const std::exception& failure) {
    action.SetState(toolkit::ActionState::NoWorkspaceMapping);
    TraceManager::TraceInformation("The externals file of " + TargetPathOf(action) +
                                   " is left out: no working folder maps the folder (" + failure.what() +
                                   ").");
}

std::string SVNMigrationEngine::ExternalsFilePath(const toolkit::IMigrationAction& action) {
    const std::string folder =
        toolkit::TfsUtil::GetLocalPathForServerItem(TargetWorkspace(), TargetPathOf(action));
    return folder + (folder.ends_with('/') ? "" : "/") + SVNExternalsFile::FileName;
}

std::string SVNMigrationEngine::WriteExternalsFile(const toolkit::IMigrationAction& action) {
    const std::string local = ExternalsFilePath(action);
    auto* item = dynamic_cast<SVNMigrationItem*>(action.SourceItem().get());
    if (!item) {
        throw MigrationException("The externals action of " + TargetPathOf(action) +
                                 " has no Subversion item to read the definition from.");
    }
    // The very item the batching context downloads: also one reloaded from the store after a
    // resume, which comes back unmarked.
    item->SetIsExternalsFile(true);
    const auto revision = ParseNumber(item->Revision());
    SVNProvider* provider = m_svnSession.Provider();
    if (!revision || !provider) {
        throw MigrationException("The externals definition of " + item->DisplayName() +
                                 " cannot be read: the item names no revision of a Subversion endpoint.");
    }
    std::vector<svn::PropertyValue> values;
    try {
        provider->ReadProperty(item->File(), *revision, SVNExternalsFile::PropertyName, svn::Depth::Empty,
                               values);
    } catch (const svn::SvnCancelledException&) {
        throw;
    } catch (const std::exception& failure) {
        throw MigrationException("The externals definition of " + item->DisplayName() +
                                     " cannot be read: " + failure.what(),
                                 std::current_exception());
    }
    if (values.size() != 1) {
        throw MigrationException("The externals definition of " + item->DisplayName() + " holds " +
                                 std::to_string(values.size()) + " values instead of one.");
    }
    // The batching context writes the text when it writes the contents of the batch, after the
    // changes pended before this one: a move of the folder in the same group would take along a
    // file written now.
    item->SetExternalsText(RewriteExternals(values.front().Value));
    return local;
}

std::string SVNMigrationEngine::RewriteExternals(const std::string& text) {
    if (!SVNExternalsFile::IsTranslatingMode(m_externalsHandler)) {
        return text;
    }
    SVNProvider* provider = m_svnSession.Provider();
    SVNExternalsFile::Translation translation;
    translation.Server = provider ? provider->Server() : std::string();
    translation.Root = provider ? provider->RepositoryRootUri() : std::string();
    translation.MapPath = [this](const std::string& path) { return m_algorithms->MapPath(path); };
    std::optional<int> current;
    if (const auto& group = CurrentChangeGroup()) {
        current = SVNChangeset::RevisionOfGroupName(group->Name());
    }
    translation.Changeset = [this, current](int revision) -> std::optional<int> {
        // The revision being migrated has no changeset yet, and a later one none that could
        // hold what the definition names: the token keeps its revision.
        if (current && revision >= *current) {
            return std::nullopt;
        }
        const auto changeset = ParseNumber(LookupRecordedChangeset(std::to_string(revision)));
        return changeset && *changeset > 0 ? changeset : std::nullopt;
    };
    return SVNExternalsFile::Translate(text, translation);
}

} // namespace vantrel::converters::subversion
