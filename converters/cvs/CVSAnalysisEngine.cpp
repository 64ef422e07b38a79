/*
 * Drives one analysis of a CVS history, from the log text to change groups that commit together
 * with a high-water mark. Run reads the settings, gets a log path from FetchOrTakeLog, fills a new
 * store from that log and takes its lists through the vendor trunk, change kinds, consolidation
 * and AnalyseHistory, in that order. MigrateChangesets then passes over what the mark covers and
 * gives the rest to the base's Process. The store and the look-up sets beside it are renewed for
 * each analysis, while the mark carries over from one run to the next.
 */
#include "converters/cvs/CVSAnalysisEngine.h"

#include "converters/cvs/CVSEncodings.h"
#include "converters/cvs/CVSMappingHelper.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "converters/cvs/ResourceStrings.h"
#include "framework/UserMappingStore.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <filesystem>

namespace vantrel::converters::cvs {

using framework::CommonChangesetType;
using toolkit::MigrationException;
using toolkit::TraceManager;

namespace {

// The folder as the file system names it, so that "work/../work" and a link are one place.
std::string CanonicalFolder(const std::string& path) {
    std::error_code error;
    // The weak form accepts a path whose last parts do not exist yet, such as a working directory
    // still to be created.
    const auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    std::string text = (error ? std::filesystem::path(path) : canonical).lexically_normal().string();
    // A trailing slash would shift the separator that IsInside looks for; the root "/" alone keeps
    // its slash.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool IsInside(const std::string& path, const std::string& folder) {
    const std::string file = CanonicalFolder(path);
    const std::string root = CanonicalFolder(folder);
    // The separator test keeps siblings apart: for the root "/work", "/work/log.txt" has '/' at
    // index 5 and is inside, "/work2/log.txt" has '2' there and is not. The folder itself does not
    // count as inside.
    return file.size() > root.size() && file.compare(0, root.size(), root) == 0 && file[root.size()] == '/';
}

} // namespace

CVSAnalysisEngine::CVSAnalysisEngine(CVSVersionControlSession& session,
                                     toolkit::ChangeGroupingMananger& manager)
    : CommonAnalysisEngine(&session, &manager), m_cvsSession(session) {
    if (manager.Direction() != toolkit::MigrationDirection::SourceToTfs) {
        throw MigrationException("The CVS converter migrates from CVS to TFS only; the session " +
                                 session.Id() + " asks for the other direction.");
    }
    m_algorithms = std::make_shared<CVSAnalysisAlgorithms>(&session);
    // Store() dereferences m_store unchecked, so a store must exist before the first Run.
    ResetStore();
    m_mark = std::make_unique<toolkit::HighWaterMark<std::string>>(session, MarkName, std::string());
    // The manager gets a bare pointer while the engine keeps ownership, so the destructor has to
    // take it back.
    manager.SetLastHighWaterMark(m_mark.get());
    m_tolerateLogErrors = session.Settings().GetBool(SkipChangeLogErrorsKey, false);
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
}

CVSAnalysisEngine::~CVSAnalysisEngine() {
    // Clears the pointer only if it is still this engine's mark; one that another owner has
    // registered since stays in place.
    if (Manager() && Manager()->LastHighWaterMark() == m_mark.get()) {
        Manager()->SetLastHighWaterMark(nullptr);
    }
}

// The sets hold bare item addresses and the branch cache holds changesets of the old history. They
// must be emptied with the store, or a new item at a reused address could pass for a vendor or
// placeholder revision.
CVSAnalysisProvider& CVSAnalysisEngine::ResetStore() {
    m_store = std::make_unique<CVSAnalysisProvider>();
    m_store->TagFilter = [this](const std::string& name) { return PassesNameFilter(name); };
    m_store->Session = &m_cvsSession;
    m_branchChangesets.clear();
    m_vendorTrunk.clear();
    m_placeholders.clear();
    return *m_store;
}

// The returned reference points to a member that the next call overwrites; copy the text to
// compare two marks.
const std::string& CVSAnalysisEngine::Mark() const {
    m_markText = m_mark->Value();
    return m_markText;
}

void CVSAnalysisEngine::Announce(const std::string& line) const {
    m_cvsSession.WriteConsole(line);
    TraceManager::TraceInformation(line);
}

std::string CVSAnalysisEngine::WorkingFile(const char* name) const {
    const CVSProvider* provider = m_cvsSession.Provider();
    // Without a provider or a configured working directory, files go to the process's current
    // directory.
    const std::string folder =
        provider && !provider->WorkingDirectory().empty() ? provider->WorkingDirectory() : ".";
    return (std::filesystem::path(folder) / name).string();
}

// Must run before the log is fetched or parsed, since both use the encodings set here.
// m_tolerateLogErrors is not among these settings: the constructor reads it once.
void CVSAnalysisEngine::ReadRunSettings() {
    const auto& settings = m_cvsSession.Settings();
    m_ignoreDefaultVendorBranch = settings.GetBool(IgnoreDefaultVendorBranchKey, true);
    m_logFileEncoding = CVSEncodings::FromSetting(settings, CVSEncodings::LogFileEncodingSettingKey);
    m_clientOutputEncoding =
        CVSEncodings::FromSetting(settings, CVSEncodings::ClientOutputEncodingSettingKey);
    m_verbose = settings.GetValue(LoggingModeKey) == VerboseLoggingMode;
}

std::string CVSAnalysisEngine::FetchOrTakeLog(CVSProvider& provider) {
    const auto& settings = m_cvsSession.Settings();
    const bool skipInitialize = settings.GetBool(SkipInitializeKey, false);
    if (skipInitialize) {
        provider.MarkConnected();
    }
    const std::string cached = settings.GetValue(CachedChangeLogKey);
    if (cached.empty()) {
        const std::string log = WorkingFile(LogFileName);
        // A false result does not end the run: the path is returned either way and Run parses
        // whatever the file holds.
        if (!provider.FetchLog(log, m_logFileEncoding, m_clientOutputEncoding, m_tolerateLogErrors)) {
            TraceManager::TraceInformation(
                "CVS: the log fetch failed; " + std::string(SkipChangeLogErrorsKey) +
                " is set, so the analysis goes on with " + log + " as cvs wrote it.");
        }
        return log;
    }
    // Preparing the sandbox empties the working directory, a cached log in it too.
    if (!skipInitialize && IsInside(cached, provider.WorkingDirectory())) {
        throw MigrationException("The setting " + std::string(CachedChangeLogKey) + " names " + cached +
                                 ", which lies inside the working directory " + provider.WorkingDirectory() +
                                 "; preparing the sandbox would delete it before it is read. Move the log "
                                 "elsewhere, or set " +
                                 SkipInitializeKey + ".");
    }
    // Connecting waits until the check above has passed, because a cached log inside the sandbox
    // would be gone afterwards.
    provider.Connect();
    return cached;
}

void CVSAnalysisEngine::Run() {
    const auto& settings = m_cvsSession.Settings();
    // Leaves before the mark is reloaded or the store replaced, so a skipped run changes neither.
    if (settings.GetBool(SkipAnalysisKey, false)) {
        Announce("SkipAnalysis is set: the CVS history is not analysed.");
        return;
    }
    m_mark->Reload();
    ReadRunSettings();
    CVSProvider* provider = m_cvsSession.Provider();
    if (!provider) {
        throw MigrationException("The session " + m_cvsSession.Id() + " has no CVS source endpoint.");
    }
    ResetStore();
    provider->SetClientOutputEncoding(m_clientOutputEncoding);

    const std::string log = FetchOrTakeLog(*provider);
    // Set after ResetStore, which would discard it with the old store, and before Consolidate,
    // which reads it.
    m_store->UseCommitIdForConsolidation = settings.GetBool(UseCommitIdKey, false);
    m_store->ParseLogFile(log, m_logFileEncoding);
    Announce("CVS: parsed " + std::to_string(m_store->ParsedChangesets.size()) + " revisions of " +
             std::to_string(m_store->FileRevisions.size()) + " files from " + log);
    Session()->ThrowIfAborted();
    // Saved before the next two steps change this same list, so the file shows the revisions as
    // they were parsed.
    if (settings.GetBool(SaveParsedKey, false)) {
        m_store->SaveParsedChangesets(WorkingFile(ParsedFileName));
    }
    // The vendor rule goes first because it decides which revisions form the trunk, and the change
    // kinds depend on a revision's predecessors. Both must finish before Consolidate merges the
    // one-revision changesets.
    ApplyVendorTrunk(m_store->ParsedChangesets);
    ComputeChangeKinds(m_store->ParsedChangesets);
    Session()->ThrowIfAborted();
    m_store->Consolidate();
    Announce("CVS: consolidated into " + std::to_string(m_store->ConsolidatedChangesets.size()) +
             " changesets");
    Session()->ThrowIfAborted();
    if (settings.GetBool(SaveConsolidatedKey, false)) {
        m_store->SaveConsolidatedChangesets(WorkingFile(ConsolidatedFileName));
    }
    const ChangesetList changesets =
        AnalyseHistory(m_store->ConsolidatedChangesets, m_store->Branches, m_store->Tags);
    Announce("CVS: the analysis gave " + std::to_string(changesets.size()) + " changesets");
    Session()->ThrowIfAborted();
    // Written ahead of the migration, so the file is there to examine even if MigrateChangesets
    // throws.
    if (settings.GetBool(SaveAnalysedKey, false)) {
        m_store->SaveChangesets(WorkingFile(AnalysedFileName), changesets);
    }
    MigrateChangesets(changesets);
}

void CVSAnalysisEngine::MigrateChangesets(const ChangesetList& changesets) {
    const std::string mark = m_mark->Value();
    // An empty mark means that nothing was handled before, so the first changeset is already new.
    bool reached = mark.empty();
    if (!reached) {
        TraceManager::TraceInformation("CVS: the last changeset analysed before is " + mark);
        // Checked before any group is created. With a mark that is not in the list, the loop below
        // would never set reached and would silently pass over every File and Branch changeset.
        const bool found =
            std::any_of(changesets.begin(), changesets.end(), [&](const ChangesetPtr& changeset) {
                return changeset->Type() != CommonChangesetType::Tag &&
                       changeset->ChangesetIdentifier() == mark;
            });
        if (!found) {
            throw MigrationException(
                "The CVS history no longer holds the changeset " + mark + " (" + MarkName +
                "), the last one analysed before: the history up to it no longer builds the same changesets "
                "(a later commit may have joined the last migrated one). Nothing was analysed; the mark is "
                "unchanged.");
        }
    }
    TranslateLabelNames(changesets);
    const std::string& sessionId = m_cvsSession.Id();
    for (const ChangesetPtr& changeset : changesets) {
        Session()->ThrowIfAborted();
        const bool isTag = changeset->Type() == CommonChangesetType::Tag;
        const std::string id = changeset->ChangesetIdentifier();
        // The marked changeset itself is skipped too: with the mark c2 and the list c1, c2, T, c3,
        // only c3 and the label T go on. Labels ignore the mark and are tested against the stored
        // history instead, so a label placed on old revisions after the last run is still found.
        if (!reached && !isTag) {
            reached = id == mark;
            continue;
        }
        // A label group promoted by a run killed before it migrated is not in the conversion
        // history yet, but must not be saved twice.
        if (isTag && (ExistsInConversionHistory(sessionId, toolkit::MigrationDirection::SourceToTfs, id) ||
                      ChangeGroupExists(sessionId, toolkit::MigrationDirection::SourceToTfs, id))) {
            continue;
        }
        TraceManager::TraceInformation(ProductName() + ": the changeset " + id);
        // Searching for an empty marker succeeds in every comment, so without the first test an
        // unset marker would skip the whole history.
        if (!SkipMarker().empty() && changeset->Comment().find(SkipMarker()) != std::string::npos) {
            TraceManager::TraceInformation("CVS: the changeset " + id + " carries the skip marker " +
                                           SkipMarker() + " and is skipped.");
            // A label's identifier must never become the mark: the check at the top ignores Tag
            // changesets, so the next run would not find it and would throw.
            if (!isTag) {
                m_mark->Update(id);
            }
            continue;
        }
        // The changeset's groups, the mark and the promotion in one transaction: the groups are
        // written Pending at once and commit with the mark, or nothing of them does.
        framework::AnalyseThenPromote(*Manager(), [&] {
            if (HasMappedFiles(*changeset)) {
                if (isTag) {
                    for (const ItemPtr& file : changeset->ReadOnlyFiles()) {
                        // Points the items at the label before Process sees them. The link is not
                        // set back afterwards, so an item shared by two labels ends up with the
                        // later one.
                        file->SetChangeset(changeset);
                    }
                }
                const int count = Process(changeset);
                TraceManager::TraceInformation("CVS: " + std::to_string(count) + " actions for " + id);
            } else {
                TraceManager::TraceInformation("CVS: nothing of " + id + " is mapped; it is skipped.");
            }
            // The mark also moves past a changeset without mapped files, so the next run does not
            // look at it again.
            if (!isTag) {
                m_mark->Update(id);
            }
        });
    }
    // Reached only when the loop completes; an abort or a failed changeset leaves the user
    // mappings of this run unsaved.
    if (UserMappings()) {
        UserMappings()->SaveUserMappings();
    }
}

// One mapped item is enough, and a changeset without items gives false. For a label the name
// filter decides first, whatever its files map to.
bool CVSAnalysisEngine::HasMappedFiles(CVSChangeset& changeset) {
    if (changeset.Type() == CommonChangesetType::Tag && !PassesNameFilter(changeset.Name())) {
        return false;
    }
    for (const ItemPtr& file : changeset.ReadOnlyFiles()) {
        if (CVSMappingHelper::FindMapping(file.get(), Session())) {
            return true;
        }
    }
    return false;
}

CVSAnalysisEngine::GroupPtr CVSAnalysisEngine::CreateChangeGrouping(CVSChangeset& changeset) {
    // The group carries the same identifier that MigrateChangesets looks up to avoid saving a
    // label twice.
    auto group = Manager()->Create(changeset.ChangesetIdentifier());
    group->SetOwner(changeset.Author());
    group->SetComment(changeset.Comment());
    group->SetChangeTimeUtc(changeset.Date());
    // Groups start in Analysis; the promotion that wraps Process moves them on to Pending.
    group->SetStatus(toolkit::ChangeStatus::Analysis);
    group->SetSessionId(Session()->Id());
    return group;
}

void CVSAnalysisEngine::LogAnalysisMessage(framework::SessionMessageLog::MessageType type,
                                           const std::string& context, const std::string& message) {
    LogMessage(type, context, message);
    // The trace copy depends on a message log being attached, and every type other than Error is
    // traced as a warning.
    if (MessageLog()) {
        if (type == framework::SessionMessageLog::MessageType::Error) {
            TraceManager::TraceError(context + ": " + message);
        } else {
            TraceManager::TraceWarning(context + ": " + message);
        }
    }
}

} // namespace vantrel::converters::cvs
