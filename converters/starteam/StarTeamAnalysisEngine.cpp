/*
 * Runs the analysis in one pass: Run lets a provider read the whole history, takes over the
 * changeset list, frees the provider, checks that the stored mark is in the list and then walks it
 * in order. ProcessOne decides for each changeset whether it is passed over or turned into a
 * change group, and moves the mark along. List order matters, because everything up to the marked
 * change counts as done. Labels stand outside that rule and are recognised by the conversion
 * history and the existing change groups instead. The mark object is owned here but lent to the
 * change-group manager, so the destructor takes it back.
 */
#include "converters/starteam/StarTeamAnalysisEngine.h"

#include "converters/starteam/ResourceStrings.h"
#include "converters/starteam/StarTeamAnalysisAlgorithms.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "framework/UserMappingStore.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <utility>

namespace vantrel::converters::starteam {

using framework::CommonChangesetType;
using toolkit::MigrationException;
using toolkit::TraceManager;

namespace {

using Provider = StarTeamAnalysisProvider;

// The provider value of a setting's text, by name; nullopt for a text not among them.
template <class T>
std::optional<T> Lookup(const std::string& text, std::initializer_list<std::pair<const char*, T>> values) {
    // The comparison is exact, including case: "verbose" does not match "Verbose".
    for (const auto& [name, value] : values)
        if (text == name)
            return value;
    return std::nullopt;
}

template <class T>
void Apply(const toolkit::SettingsSection& settings, const char* key, T& property,
           std::initializer_list<std::pair<const char*, T>> values, const char* absent = nullptr) {
    // An empty text counts as not set. It leaves the property alone unless the caller names an
    // absent value, which is then looked up like a configured one.
    std::string text = settings.GetValue(key);
    if (text.empty() && absent)
        text = absent;
    if (text.empty())
        return;
    if (const auto value = Lookup(text, values)) {
        property = *value;
        return;
    }
    TraceManager::TraceWarning(std::string("The setting ") + key + " holds '" + text +
                               "', which is none of its values; its default stays.");
}

// These are the changesets that the mark can name. ProcessOne and CheckMarkIsInList must use the
// same test, or a mark could pass the check and then never be reached.
bool IsFileOrBranch(const StarTeamChangeset& changeset) {
    return changeset.Type() == CommonChangesetType::File || changeset.Type() == CommonChangesetType::Branch;
}

} // namespace

StarTeamAnalysisEngine::StarTeamAnalysisEngine(StarTeamVersionControlSession& session,
                                               toolkit::ChangeGroupingMananger& manager)
    : CommonAnalysisEngine(&session, &manager), m_stSession(session) {
    // Checked before the mark is created and handed over, so a manager of the wrong direction is
    // left unchanged.
    if (manager.Direction() != toolkit::MigrationDirection::SourceToTfs)
        throw MigrationException("The StarTeam analysis runs only from StarTeam to TFS; the session " +
                                 session.Id() + " gave it a change-group manager of the other direction.");
    m_mark = std::make_unique<toolkit::HighWaterMark<std::string>>(session, HighWaterMarkName, "");
    // The manager gets a bare pointer, while m_mark keeps the ownership.
    manager.SetLastHighWaterMark(m_mark.get());
    InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
}

StarTeamAnalysisEngine::~StarTeamAnalysisEngine() {
    // Runs before m_mark is destroyed, so the manager is not left with a dangling pointer. A mark
    // that someone else has set since then is not touched.
    if (Manager() && Manager()->LastHighWaterMark() == m_mark.get())
        Manager()->SetLastHighWaterMark(nullptr);
}

std::string StarTeamAnalysisEngine::Mark() const {
    return m_mark->Value();
}

std::string StarTeamAnalysisEngine::ProductName() const {
    return ResourceStrings::ProductName();
}

void StarTeamAnalysisEngine::Message(const std::string& text) {
    m_stSession.WriteConsole(text);
    TraceManager::TraceInformation(text);
}

void StarTeamAnalysisEngine::ApplySettings(StarTeamAnalysisProvider& provider) {
    const toolkit::SettingsSection& settings = Session()->Settings();
    using L = Provider::LabelDiscoveryModeType;
    using D = Provider::DeletedItemDiscoveryModeType;
    using G = Provider::LoggingModeType;
    using F = Provider::FolderTimestampTouchupModeType;
    using S = Provider::StandaloneBranchModeType;
    using B = Provider::BranchedFileScanModeType;
    Apply<L>(settings, "LabelDiscoveryMode", provider.LabelDiscoveryMode,
             {{"None", L::None}, {"FileBased", L::FileBased}, {"LabelViewBased", L::LabelViewBased}});
    Apply<D>(settings, "DeletedItemDiscoveryMode", provider.DeletedItemDiscoveryMode,
             {{"RecycleBin", D::RecycleBin},
              {"Scan", D::Scan},
              {"PersistentScan", D::PersistentScan},
              {"None", D::None}});
    // The logging mode is reached through a getter and a setter, so it goes through a local copy.
    // It alone names an absent value: with no setting it becomes Normal, whatever the provider
    // held before.
    G logging = provider.LoggingMode();
    Apply<G>(settings, "LoggingMode", logging, {{"Normal", G::Normal}, {"Verbose", G::Verbose}}, "Normal");
    provider.SetLoggingMode(logging);
    Apply<F>(settings, FolderTimestampTouchupModeKey, provider.FolderTimestampTouchupMode,
             {{"Repeat", F::Repeat}, {"SinglePass", F::SinglePass}, {"Off", F::Off}});
    Apply<S>(settings, "StandaloneBranchMode", provider.StandaloneBranchMode,
             {{"AllRevisions", S::AllRevisions}, {"BranchedRevisionsOnly", S::BranchedRevisionsOnly}});
    Apply<B>(settings, "BranchedFileScanMode", provider.BranchedFileScanMode,
             {{"AllRevisions", B::AllRevisions}, {"StopAtBranchRoot", B::StopAtBranchRoot}});

    provider.DeletedItemExternalScanFile = settings.GetValue("DeletedItemExternalScanFile");
    // The setting is a negative and the property a positive: not set reads as false, so item
    // revisions are used by default.
    provider.UseItemRevisions = !settings.GetBool("ForceItemRevisionDisabled", false);
    // The callback captures this engine, so the provider must not use it after the engine is gone.
    // Run destroys its provider before it returns.
    provider.PassesLabelFilter = [this](std::string_view name) { return PassesNameFilter(name); };
    provider.LabelUserMapping = LabelUserMapping();
}

std::unique_ptr<StarTeamAnalysisProvider> StarTeamAnalysisEngine::CreateProvider(StarTeamProvider& endpoint) {
    return std::make_unique<StarTeamAnalysisProvider>(endpoint, endpoint.Project(), m_stSession);
}

std::shared_ptr<StarTeamAnalysisEngine::Algorithms> StarTeamAnalysisEngine::CreateAlgorithms() {
    return std::make_shared<StarTeamAnalysisAlgorithms>(&m_stSession);
}

void StarTeamAnalysisEngine::MemoryLine(const std::string& what, std::int64_t before, std::int64_t after) {
    // The difference is signed: 500 before and 300 after gives 200 bytes freed, while 300 before
    // and 450 after gives -150, which means growth.
    m_stSession.LogWarning("Memory " + what + ": " + std::to_string(before - after) + " bytes freed (" +
                           std::to_string(before) + " before, " + std::to_string(after) + " after)");
}

void StarTeamAnalysisEngine::Run() {
    if (Session()->Settings().GetBool("SkipAnalysis", false)) {
        Message("SkipAnalysis is set: the StarTeam history is not analysed.");
        return;
    }
    // Comes before the history is read, since the mark check and the walk below both compare
    // against this value.
    m_mark->Reload();

    StarTeamProvider* endpoint = m_stSession.Provider();
    if (!endpoint)
        throw MigrationException("The session " + Session()->Id() + " has no StarTeam source endpoint.");

    std::vector<ChangesetPtr> changesets;
    {
        std::unique_ptr<StarTeamAnalysisProvider> provider = CreateProvider(*endpoint);
        ApplySettings(*provider);
        // A provider that gives no history ends the run quietly. The mark check, the walk and the
        // saving of user mappings are not reached.
        if (!provider->Analyze()) {
            Message("The StarTeam analysis ended without a history; nothing is migrated.");
            return;
        }
        // The list is moved out first because the provider is destroyed a few lines below, while
        // the changesets are needed for the rest of the run.
        changesets = std::move(provider->Changesets());
        const std::int64_t before = StarTeamAnalysisProvider::MemoryInUse();
        provider.reset();
        // This figure is also the starting point for the first memory line in ProcessList.
        m_lastMemory = StarTeamAnalysisProvider::MemoryInUse();
        MemoryLine("after the analysis", before, m_lastMemory);
    }
    if (!Mark().empty())
        TraceManager::TraceInformation("The StarTeam analysis resumes after the change " + Mark());
    TranslateLabelNames(changesets);
    // Must come before ProcessList: with a mark that matches nothing, the walk would pass over
    // every File and Branch changeset and end as if all were done.
    CheckMarkIsInList(changesets);
    ProcessList(changesets);
    // Reached only when the whole list went through; an exception or an abort leaves the mappings
    // unsaved by this run.
    if (UserMappings())
        UserMappings()->SaveUserMappings(UserMappingFile());
}

void StarTeamAnalysisEngine::CheckMarkIsInList(const std::vector<ChangesetPtr>& changesets) const {
    const std::string mark = m_mark->Value();
    // An empty mark means that no change has been finished yet, so there is nothing to find.
    if (mark.empty())
        return;
    const bool found = std::any_of(changesets.begin(), changesets.end(), [&](const ChangesetPtr& changeset) {
        return changeset && IsFileOrBranch(*changeset) && changeset->ChangesetIdentifier() == mark;
    });
    if (!found)
        throw MigrationException(
            "The session " + Session()->Id() + " resumes after the change " + mark +
            ", which the StarTeam history analysed now does not hold: the history before it changed (a "
            "revision added or removed in the past, or other settings or mappings). Nothing is analysed; "
            "start the migration in a fresh session or reset this one.");
}

void StarTeamAnalysisEngine::ProcessList(std::vector<ChangesetPtr>& changesets) {
    // With no mark the walk starts at the first changeset. With mark C2 and the list C1, C2, C3,
    // the first two are passed over, C2 sets the flag, and C3 is the first one processed.
    bool reached = m_mark->Value().empty();
    for (const ChangesetPtr& changeset : changesets) {
        if (!changeset)
            continue;
        // Stands outside the try block, so an abort between two changesets is not logged as a
        // failed change.
        Session()->ThrowIfAborted();
        if (++m_counted > MemoryReportInterval) {
            m_counted = 0;
            const std::int64_t now = StarTeamAnalysisProvider::MemoryInUse();
            MemoryLine("after " + std::to_string(MemoryReportInterval) + " changesets", m_lastMemory, now);
            m_lastMemory = now;
        }
        try {
            ProcessOne(*changeset, changeset, reached);
        } catch (const toolkit::MigrationAbortedException&) {
            // An abort inside a changeset is passed on without the log line, since the change
            // itself did not fail.
            throw;
        } catch (const std::exception& failure) {
            m_stSession.LogInformation("The StarTeam change of " + changeset->Date().ToIsoString() + " by " +
                                       changeset->Author() + " (" + changeset->Comment() +
                                       ") could not be analysed: " + failure.what());
            // One failing change ends the run. Later changes must not be processed, because a mark
            // moved past this one would hide it from the next run.
            throw;
        }
    }
}

// A processed changeset lets go of its items but keeps its identifier: a later branch or label
// names it by that identifier.
void StarTeamAnalysisEngine::ProcessOne(StarTeamChangeset& changeset, const ChangesetPtr& pointer,
                                        bool& reached) {
    const bool label = changeset.Type() == CommonChangesetType::Tag;
    if (!reached && IsFileOrBranch(changeset)) {
        // The marked change was finished by an earlier run, so it is passed over too; the flag
        // takes effect from the next changeset on.
        reached = changeset.ChangesetIdentifier() == m_mark->Value();
        changeset.ClearFiles();
        return;
    }
    const std::string id = changeset.ChangesetIdentifier();
    // This test does not look at the reached flag. A label that stands before the mark but was
    // never queued is therefore still processed, and one after it that was queued is not repeated.
    if (label && (ExistsInConversionHistory(Session()->Id(), toolkit::MigrationDirection::SourceToTfs, id) ||
                  ChangeGroupExists(Session()->Id(), toolkit::MigrationDirection::SourceToTfs, id))) {
        changeset.ClearFiles();
        return;
    }
    TraceManager::TraceInformation(ProductName() + ": the change " + id);
    if (!SkipMarker().empty() && changeset.Comment().find(SkipMarker()) != std::string::npos) {
        TraceManager::TraceInformation("The change " + id + " carries the skip marker " + SkipMarker() +
                                       " and is not migrated.");
        // A label never moves the mark: the next run looks for the mark among the File and Branch
        // changes only, and a marked label is passed over again by its marker.
        if (!label)
            m_mark->Update(id);
        changeset.ClearFiles();
        return;
    }
    // The name filter applies to labels alone. When a label fails it, its files are not searched
    // for a mapping at all.
    const bool passes = !label || PassesNameFilter(changeset.Name());
    const auto& files = changeset.Files();
    // One mapped item is enough for the whole changeset to be processed; items without a target
    // are then sorted out by the handlers.
    const bool mapped = passes && std::any_of(files.begin(), files.end(), [&](const ItemPtr& item) {
                            return item && FindChangeMapping(*item).has_value();
                        });
    if (mapped) {
        // The items of a label may belong to the changes that made them. Pointing them at the
        // label's changeset lets the Label handler read the label's name.
        if (label)
            for (const ItemPtr& item : files)
                item->SetChangeset(pointer);
        const int count = Process(pointer);
        TraceManager::TraceInformation("The change " + id + " gave " + std::to_string(count) + " actions");
    } else {
        TraceManager::TraceInformation("The change " + id + " is not mapped");
    }
    // The mark and the promotion of the change's group commit together.
    if (!label)
        m_mark->Update(id);
    // Also runs for a change that is not mapped, after the mark has moved, so a later run does not
    // look at that change again.
    Manager()->PromoteAnalysisToPending();
    // Comes last because the files list above is a reference into the changeset.
    changeset.ClearFiles();
}

StarTeamAnalysisEngine::GroupPtr StarTeamAnalysisEngine::CreateChangeGrouping(StarTeamChangeset& changeset) {
    // The group is named by the changeset's identifier, the same value ProcessOne gives to
    // ChangeGroupExists to recognise a label already queued.
    auto group = Manager()->Create(changeset.ChangesetIdentifier());
    group->SetOwner(changeset.Author());
    group->SetComment(changeset.Comment());
    group->SetChangeTimeUtc(changeset.Date());
    // The group starts in the Analysis state; ProcessOne promotes it to pending after all of the
    // change's actions are in.
    group->SetStatus(toolkit::ChangeStatus::Analysis);
    group->SetSessionId(Session()->Id());
    return group;
}

std::optional<toolkit::VersionControlMapping>
StarTeamAnalysisEngine::FindChangeMapping(const StarTeamHistoryItem& item) {
    auto mapping = StarTeamMappingHelper::FindItemMapping(&item, Session());
    // An item moved out of the mappings leaves its mapped place: its handler makes the delete.
    const auto previous = item.PreviousRevision();
    // The old place is asked only for a rename, and only if it has a name and a view. Without this
    // step, a changeset holding nothing but a move out of the mappings would count as not mapped,
    // and the old file would stay in TFS.
    if (!mapping && previous && item.HasChangeKind(framework::CommonChangeKind::Rename) &&
        !previous->Name().empty() && !previous->Branch().empty())
        mapping = StarTeamMappingHelper::FindItemMapping(previous.get(), Session());
    return mapping;
}

} // namespace vantrel::converters::starteam
