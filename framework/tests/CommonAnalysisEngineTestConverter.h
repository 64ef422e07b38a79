/*
 * Drives the analysis from a list of changesets held in memory to groups in the migration
 * database, without a source or target server. The session hands its history and failure switches
 * to the engine when it creates it, and the engine passes the switches on to the algorithms when
 * it loads them, so they have to be set before those moments. For each changeset not yet in the
 * conversion history, Run has Process turn the items into actions of a group, moves the mark and
 * promotes the result to pending. The migration engine then takes the pending groups one by one
 * and marks them processed. Engine, algorithms and session refer to each other by plain pointers,
 * so the session and its manager must outlive the other two.
 */
#pragma once

// A test-only converter over the converter framework: history types, migration items, a
// serialiser, change-action algorithms that record one action per single kind, an analysis
// engine whose Run processes a given list of changesets, and a session that runs it.

#include "framework/CommonAnalysisAlgorithms.h"
#include "framework/CommonAnalysisEngine.h"
#include "framework/CommonChangeset.h"
#include "framework/CommonHistoryItem.h"
#include "framework/CommonVersionControlSession.h"
#include "framework/ResourceStrings.h"
#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SourceToTfsMigrationEngine.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::framework::testconverter {

class TcChangeset;

// Gives itself and its changeset to the base as template arguments, which is why TcChangeset is
// declared ahead of it.
class TcItem : public CommonHistoryItem<TcItem, TcChangeset> {
public:
    // The new item belongs to no changeset yet; TcChangeset::Make sets that link when it takes the
    // item in.
    static std::shared_ptr<TcItem> Make(std::string name, CommonChangeKind kind, std::string revision = "1") {
        auto item = std::make_shared<TcItem>();
        item->SetName(std::move(name));
        item->SetChangeKind(kind);
        item->SetRevision(std::move(revision));
        return item;
    }
    // An item whose previous revision (rename source, branch or merge source) is `from`.
    static std::shared_ptr<TcItem> MakeFrom(std::string name, CommonChangeKind kind, std::string from) {
        auto item = Make(std::move(name), kind);
        // The previous revision is a bare item of kind None. The algorithms read its name, from
        // which they work out the path a rename, branch or merge starts from.
        item->SetPreviousRevision(Make(std::move(from), CommonChangeKind::None));
        return item;
    }
};

class TcChangeset : public CommonChangeset<TcChangeset, TcItem> {
public:
    static std::shared_ptr<TcChangeset> Make(std::string name, std::string author, std::string comment,
                                             std::vector<std::shared_ptr<TcItem>> files) {
        auto changeset = std::make_shared<TcChangeset>();
        changeset->SetName(std::move(name));
        changeset->SetAuthor(std::move(author));
        changeset->SetComment(std::move(comment));
        // A fixed date keeps the groups made from a changeset the same from one test run to the
        // next.
        changeset->SetDate(core::DateTime::FromUtcParts(2024, 1, 2, 10, 0, 0));
        for (auto& file : files) {
            // Links each item back to its changeset, which LabelOf later needs for the label's
            // name. It has to happen before the list is moved into the changeset, since the move
            // leaves nothing dependable to loop over.
            file->SetChangeset(changeset);
        }
        changeset->SetFiles(std::move(files));
        return changeset;
    }

protected:
    void SortFiles() override {
        auto& files = Files();
        // Sorting by name puts a folder before its contents, as /src/dir is a prefix of
        // /src/dir/x.txt. The sort is stable, so several changes to the same path keep the order
        // in which they were given.
        std::stable_sort(files.begin(), files.end(),
                         [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
    }
};

// A source revision: its path.
class TcMigrationItem : public toolkit::IMigrationItem {
public:
    explicit TcMigrationItem(std::string path) : m_path(std::move(path)) {}
    std::string DisplayName() const override { return m_path; }
    // The downloaded file contains the item's own path, so its content shows which item it came
    // from.
    void Download(const std::string& localPath) override { core::WriteFileAtomically(localPath, m_path); }
    bool IsDirectory() const override { return false; }
    toolkit::VersionControlSession* Session() const override { return nullptr; }

private:
    std::string m_path;
};

// "src:<path>".
class TcSerializer : public toolkit::IMigrationItemSerializer {
public:
    std::shared_ptr<toolkit::IMigrationItem> LoadItem(const std::string& text,
                                                      toolkit::ChangeGroupingMananger&) override {
        // Drops the four characters of "src:", so "src:/src/a" loads as /src/a. The prefix is not
        // compared, so the text has to be one that SerializeItem wrote.
        return std::make_shared<TcMigrationItem>(text.substr(4));
    }
    std::string SerializeItem(const toolkit::IMigrationItem& item) override {
        return "src:" + item.DisplayName();
    }
    bool CanSerialize(const toolkit::IMigrationItem& item) const override {
        // LoadItem rebuilds a TcMigrationItem whatever was saved, so an item of another type would
        // not come back as what it was.
        return dynamic_cast<const TcMigrationItem*>(&item) != nullptr;
    }
};

// A TFS target item that finds no server until it is downloaded.
inline std::shared_ptr<toolkit::TfsMigrationItem> TfsItem(std::string path,
                                                          toolkit::VersionControlSession* session) {
    // The cast gives the null a definite pointer type for the choice of the constructor.
    return std::make_shared<toolkit::TfsMigrationItem>(static_cast<tfs::VersionControlServer*>(nullptr),
                                                       std::move(path), session);
}

// One action per single kind, with the target path from the session's mappings.
class TcAlgorithms : public CommonAnalysisAlgorithms<TcItem> {
public:
    // The session is borrowed, not owned, and has to outlive the algorithms.
    explicit TcAlgorithms(toolkit::VersionControlSession* session) : m_session(session) {}

    void Merge(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Merge);
    }
    void Undelete(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Undelete);
    }
    void Delete(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Delete);
    }
    void Edit(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Edit);
    }
    void Add(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Add);
    }
    void Rename(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Rename);
    }
    void Branch(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Branch);
    }
    void Label(const ItemPtr& item, const GroupPtr& group) override {
        // Make gives null for an unmapped item, hence the check. Otherwise the action is already
        // in the group when its label is set, so the label has to be in place before the group is
        // saved.
        auto action = Make(item, group, toolkit::ChangeAction::Label);
        if (action) {
            action->SetLabel(LabelOf(item, group));
        }
    }
    void DeleteLabel(const ItemPtr& item, const GroupPtr& group) override {
        auto action = Make(item, group, toolkit::ChangeAction::DeleteLabel);
        if (action) {
            action->SetLabel(LabelOf(item, group));
        }
    }
    // Brought back under a new name: an undelete at the old place and a rename.
    bool ProvidesRenameUndelete = true;
    void RenameUndelete(const ItemPtr& item, const GroupPtr& group) override {
        if (!ProvidesRenameUndelete) {
            // Not expected to return: the base version throws std::logic_error, so the two calls
            // below run only when the converter provides this combination.
            CommonAnalysisAlgorithms::RenameUndelete(item, group);
        }
        // Both calls get the same item, so the group receives two actions with the same paths, the
        // undelete ahead of the rename.
        Undelete(item, group);
        Rename(item, group);
    }

    // A handler that fails for items whose name contains this text.
    std::string FailOn;
    // The session is aborted once an item whose name contains this text has its action.
    std::string AbortAfter;

    using CommonAnalysisAlgorithms::GetTargetPath;

protected:
    ItemPtr GetPreviousRevision(const ItemPtr& item) override { return item->PreviousRevision(); }
    bool IsItemMapped(const ItemPtr& item) override {
        // An item counts as mapped when its name has a target path without a branch being named,
        // the same lookup that later fills in the target item.
        return GetTargetPath(item->Name(), std::nullopt, '/', '/').has_value();
    }
    std::shared_ptr<toolkit::IMigrationItem> CreateSourceMigrationItem(const ItemPtr& item) override {
        return std::make_shared<TcMigrationItem>(item->Name());
    }
    std::shared_ptr<toolkit::IMigrationItem> CreateTargetMigrationItem(const ItemPtr& item) override {
        auto target = GetTargetPath(item->Name(), std::nullopt, '/', '/');
        // Null for an unmapped item. Make has tested the mapping before it gets here, so its
        // actions do have a target.
        return target ? TfsItem(*target, m_session) : nullptr;
    }
    std::shared_ptr<toolkit::IMigrationAction>
    CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction code) override {
        // Whatever is not a folder is recorded as a file, so an item type other than these two
        // also ends up as File.
        auto action =
            group->CreateAction(code, item->ItemType() == CommonItemType::Folder ? toolkit::ItemType::Folder
                                                                                 : toolkit::ItemType::File);
        action->SetSourceItem(CreateSourceMigrationItem(item));
        action->SetTargetTargetItem(CreateTargetMigrationItem(item));
        return action;
    }
    toolkit::VersionControlSession* Session() const override { return m_session; }

private:
    // The path behind the single kinds: check the arguments, fail on request, leave unmapped items
    // out, then build the action and add it to the group. For an item /src/b with the previous
    // revision /src/a under /src to $/P, the target is $/P/b and the target's source $/P/a. The
    // result is null when no action was made, which callers have to test.
    std::shared_ptr<toolkit::IMigrationAction> Make(const ItemPtr& item, const GroupPtr& group,
                                                    toolkit::ChangeAction code) {
        ValidateArguments(item, group);
        // An empty FailOn has to be ruled out first, because searching for an empty text succeeds
        // in any name. The refusal comes before the mapping test, so it also strikes items outside
        // the mappings.
        if (!FailOn.empty() && item->Name().find(FailOn) != std::string::npos) {
            throw toolkit::MigrationException("the test handler refuses " + item->Name());
        }
        if (!IsItemMapped(item)) {
            return nullptr;
        }
        auto action = CreateMigrationAction(item, group, code);
        if (auto previous = GetPreviousRevision(item)) {
            // When the previous path is not mapped, the action is still added, only without a
            // target source.
            if (auto from = GetTargetPath(previous->Name(), std::nullopt, '/', '/')) {
                action->SetTargetSourceItem(TfsItem(*from, m_session));
            }
        }
        group->AddAction(action);
        // The abort follows AddAction, so the item that triggers it has its action in the group by
        // the time the session is told to stop.
        if (!AbortAfter.empty() && item->Name().find(AbortAfter) != std::string::npos) {
            m_session->Abort();
        }
        return action;
    }

    static std::string LabelOf(const ItemPtr& item, const GroupPtr& group) {
        // The name is read from the changeset at the time of the call, so a label renamed by
        // TranslateLabelNames appears under its new name. An item without a changeset takes the
        // group's name.
        auto changeset = item->Changeset();
        return changeset ? changeset->Name() : group->Name();
    }

    toolkit::VersionControlSession* m_session;
};

// Processes a list of changesets: one already recorded in the conversion history is skipped,
// as the label loops of the converters do; the mark moves with each promotion.
class TcEngine : public CommonAnalysisEngine<TcChangeset, TcItem> {
public:
    TcEngine(toolkit::VersionControlSession* session, toolkit::ChangeGroupingMananger* manager)
        : CommonAnalysisEngine(session, manager) {
        // Sets the default comment modifier during construction; a MigrationChangeCommentModifier
        // setting takes its place.
        InitializeCommentModifier(ResourceStrings::DefaultMigrationCommentModifier());
    }

    // Run works through this list in the given order and does not sort it by date or name.
    std::vector<std::shared_ptr<TcChangeset>> History;
    // Called before each changeset (tests abort or fail from here).
    std::function<void(TcChangeset&)> BeforeEach;
    std::shared_ptr<TcAlgorithms> LastAlgorithms;
    bool ForceSave = false;
    std::string FailOn;
    std::string AbortAfter;
    // Action counts returned by Process, one for each changeset processed. A skipped changeset
    // adds no entry, so the positions need not match those in History.
    std::vector<int> Counts;

    void Run() override {
        toolkit::HighWaterMark<std::string> mark(Session()->Id(), "TestConverter.LastChange", "");
        Manager()->SetLastHighWaterMark(&mark);
        for (const auto& changeset : History) {
            if (BeforeEach) {
                // Runs ahead of the history check, so tests see the skipped changesets here as
                // well.
                BeforeEach(*changeset);
            }
            if (ExistsInConversionHistory(Session()->Id(), toolkit::MigrationDirection::SourceToTfs,
                                          changeset->ChangesetIdentifier())) {
                // A skipped changeset makes no group and leaves the mark where it is.
                continue;
            }
            Counts.push_back(Process(changeset, ForceSave));
            // The mark moves before the promotion because the manager, which was given the mark
            // above, stores it together with the groups it promotes. In the other order the stored
            // mark would lag one changeset behind.
            mark.Update(changeset->ChangesetIdentifier());
            Manager()->PromoteAnalysisToPending();
        }
        Manager()->SetLastHighWaterMark(nullptr);
    }

    std::string ProductName() const override { return "Test source"; }
    std::vector<ItemPtr> GetItems(TcChangeset& changeset) override { return changeset.Files(); }
    CommonChangeKind GetChangeType(const TcItem& item) override { return item.ChangeKind(); }
    std::string GetChangesetIdentifier(TcChangeset& changeset) override {
        return changeset.ChangesetIdentifier();
    }
    std::string GetChangesetAuthor(TcChangeset& changeset) override { return changeset.Author(); }

    // Opened up for the tests.
    using CommonAnalysisEngine::AddChangeHandler;
    using CommonAnalysisEngine::ExistsInConversionHistory;
    using CommonAnalysisEngine::HasSkipMarker;
    using CommonAnalysisEngine::LabelUserMapping;
    using CommonAnalysisEngine::PassesNameFilter;
    using CommonAnalysisEngine::TranslateLabelName;
    using CommonAnalysisEngine::TranslateLabelNames;
    using CommonAnalysisEngine::UserMappings;
    using CommonAnalysisEngine::ValidateLabelName;
    const std::string& Modifier() const { return CommentModifier(); }

protected:
    std::shared_ptr<Algorithms> LoadAnalysisAlgorithms() override {
        // The switches are copied into the new algorithms at this point, so changing FailOn or
        // AbortAfter on the engine afterwards has no effect on them. LastAlgorithms keeps the
        // object within reach of the tests.
        LastAlgorithms = std::make_shared<TcAlgorithms>(Session());
        LastAlgorithms->FailOn = FailOn;
        LastAlgorithms->AbortAfter = AbortAfter;
        return LastAlgorithms;
    }
    GroupPtr CreateChangeGrouping(TcChangeset& changeset) override {
        // The group is named with the same identifier that Run looks up in the conversion history
        // and writes to the mark.
        auto group = Manager()->Create(changeset.ChangesetIdentifier());
        group->SetOwner(changeset.Author());
        group->SetComment(changeset.Comment());
        group->SetChangeTimeUtc(changeset.Date());
        return group;
    }
    std::optional<toolkit::VersionControlMapping> FindChangeMapping(const TcItem& item) override {
        // The mapping is found by the item's name alone, without a branch.
        return CommonSession()->GetMappingForPath(item.Name());
    }
};

// Records that the migration ran, and marks every pending group processed without a target.
class TcMigrationEngine : public toolkit::SourceToTfsMigrationEngine {
public:
    using SourceToTfsMigrationEngine::SourceToTfsMigrationEngine;
    // Atomic, so that a test can read it while Run is busy on another thread.
    std::atomic<int> Runs{0};
    std::vector<std::string> Migrated;
    void Run() override {
        ++Runs;
        int changeset = 1;
        // NextPending gives null once nothing is left. Marking a group takes it out of the pending
        // ones; without that the loop would be handed the same group again. The target changeset
        // numbers start from 1 in each Run.
        while (auto group = Manager().NextPending()) {
            Migrated.push_back(group->Name());
            Manager().MarkProcessed(*group, changeset++);
        }
    }
};

class TcSession : public CommonVersionControlSession {
public:
    TcSession() { SetConverterName("Test converter"); }

    // This list and the three members after it are copied into the engine when it is created, so
    // tests fill them in before the session gets that far.
    std::vector<std::shared_ptr<TcChangeset>> History;
    std::function<void(TcChangeset&)> BeforeEach;
    std::string FailOn;
    std::string AbortAfter;
    std::shared_ptr<TcEngine> Engine;
    std::shared_ptr<TcMigrationEngine> Migration;
    // When false, the session gets a null migration engine and Migration stays unset, which leaves
    // the analysis to run alone.
    bool CreateMigration = true;

    using CommonVersionControlSession::BuildBranchMappings;
    using CommonVersionControlSession::ForwardManager;
    using CommonVersionControlSession::InitializeSession;
    using CommonVersionControlSession::PhaseStatistics;

    // Source paths start at "/".
    std::string ValidateMappingRoot(const std::optional<std::string>& root, bool sourceSide) const override {
        // Only a missing root on the source side is replaced by "/". A root that was given, and
        // anything on the target side, goes through the base class's rules.
        if (sourceSide && !root) {
            return "/";
        }
        return CommonVersionControlSession::ValidateMappingRoot(root, sourceSide);
    }

protected:
    SerializerPtr CreateSourceSerializer() override { return std::make_shared<TcSerializer>(); }
    SerializerPtr CreateTargetSerializer() override {
        return std::make_shared<toolkit::TfsMigrationItemSerialzier>();
    }
    std::shared_ptr<AnalysisEngineBase>
    CreateForwardAnalysisEngine(std::shared_ptr<SessionMessageLog> log) override {
        // The engine keeps a plain pointer to the forward manager, so the manager has to exist by
        // now and stay alive as long as the engine.
        Engine = std::make_shared<TcEngine>(this, ForwardManager().get());
        Engine->SetMessageLog(log);
        Engine->History = History;
        Engine->BeforeEach = BeforeEach;
        Engine->FailOn = FailOn;
        Engine->AbortAfter = AbortAfter;
        return Engine;
    }
    MigrationEnginePtr CreateForwardMigrationEngine(std::shared_ptr<SessionMessageLog>) override {
        if (!CreateMigration) {
            return nullptr;
        }
        Migration = std::make_shared<TcMigrationEngine>(*this, *ForwardManager());
        return Migration;
    }
};

} // namespace vantrel::framework::testconverter
