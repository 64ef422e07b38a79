#pragma once

#include "framework/CommonAnalysisAlgorithms.h"
#include "framework/CommonAnalysisEngineBase.h"
#include "framework/CommonItemType.h"
#include "framework/PathMatcher.h"
#include "framework/UserMappingStore.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::framework {

// Saves the change groups made from one changeset in one transaction: all of them or none, so a
// failure never leaves part of a changeset that a later run would save again.
void SaveChangeGroups(const std::vector<std::shared_ptr<toolkit::ChangeGrouping>>& groups);

// Runs `analyse` (which saves one changeset's groups and moves the mark) and then the manager's
// promotion in one transaction of the migration database, when one is open: one commit per
// changeset instead of one for its groups and one for the promotion, which is most of an
// analysis's time. A failure leaves nothing of the changeset, as a crash would.
void AnalyseThenPromote(toolkit::ChangeGroupingMananger& manager, const std::function<void()>& analyse);

// The generic base of a converter's analysis engine: turns one changeset into change groups of
// migration actions through the table of change handlers, and saves them. The converter's Run
// reads the source history, keeps the high-water mark and calls Process for every changeset to
// migrate.
template <class TChangeset, class TItem> class CommonAnalysisEngine : public CommonAnalysisEngineBase {
public:
    using ChangesetPtr = std::shared_ptr<TChangeset>;
    using ItemPtr = std::shared_ptr<TItem>;
    using GroupPtr = std::shared_ptr<toolkit::ChangeGrouping>;
    using Algorithms = CommonAnalysisAlgorithms<TItem>;
    using ChangeHandler = typename Algorithms::ChangeHandler;

    int Process(const ChangesetPtr& changeset) { return Process(changeset, false); }

    // Builds the changeset's change groups and saves those with actions (every one when
    // forceSave is set). Returns the number of actions made (of saved groups, for a grouping
    // method other than one group per changeset).
    virtual int Process(const ChangesetPtr& changeset, bool forceSave) {
        if (!changeset) {
            throw std::invalid_argument("changeset must not be null");
        }
        EnsureHandlers();
        if (changeset->Type() == CommonChangesetType::Tag && !LabelsTranslated()) {
            changeset->SetName(TranslateLabelName(changeset->Name()));
        }
        ValidateComment(*changeset);
        const std::string changeId = GetChangesetIdentifier(*changeset);
        // Each converter traces the change it reads; this line is detail, and built only when taken.
        if (toolkit::TraceManager::VerboseEnabled()) {
            toolkit::TraceManager::TraceVerbose(ProductName() + ": analysing the change " + changeId);
        }
        Session()->OnAnalyzingChangeStarting(
            toolkit::VersionControlEventArgs(changeId, toolkit::SystemType::Source));

        int count = 0;
        GroupPtr group;
        std::vector<GroupPtr> toSave;
        const auto handle = [&](const ItemPtr& item, const GroupPtr& into) {
            Session()->ThrowIfAborted();
            if (FindChangeMapping(*item)) {
                CallHandler(GetHandler(*item), item, into);
            }
        };
        const bool oneGroup = GroupingMethod() == toolkit::ChangeGroupingMethod::OneGroupPerChangeset;
        if (oneGroup && changeset->OrderFilesByDependency()) {
            for (const auto& files : changeset->GetFileGroups()) {
                group = CreateChangeGrouping(*changeset);
                for (const ItemPtr& item : files) {
                    handle(item, group);
                }
                ValidateActions(*group);
                count += static_cast<int>(group->ActionCount());
                if (group->ActionCount() > 0 || forceSave) {
                    toSave.push_back(group);
                }
            }
        } else if (oneGroup) {
            group = CreateChangeGrouping(*changeset);
            for (const ItemPtr& item : ReorderChangeset(*changeset)) {
                handle(item, group);
            }
            ValidateActions(*group);
            count = static_cast<int>(group->ActionCount());
            if (group->ActionCount() > 0 || forceSave) {
                toSave.push_back(group);
            }
        } else {
            for (const ItemPtr& item : ReorderChangeset(*changeset)) {
                Session()->ThrowIfAborted();
                if (!FindChangeMapping(*item)) {
                    continue;
                }
                group = CreateChangeGrouping(*changeset);
                CallHandler(GetHandler(*item), item, group);
                ValidateActions(*group);
                if (group->ActionCount() > 0 || forceSave) {
                    toSave.push_back(group);
                    ++count;
                }
            }
        }
        SaveChangeGroups(toSave);
        const int saved = static_cast<int>(toSave.size());

        if (count == 0) {
            toolkit::TraceManager::TraceInformation(ProductName() + ": the change " + changeId +
                                                    " yields no actions");
        } else if (UserMappings()) {
            try {
                UserMappings()->AddUser(GetChangesetAuthor(*changeset));
            } catch (const std::exception& e) {
                const std::string message = "The author " + changeset->Author() + " of the change " +
                                            changeset->ChangesetIdentifier() +
                                            " could not be entered into the user mappings: " + e.what();
                LogMessage(SessionMessageLog::MessageType::Error, changeId, message);
                toolkit::TraceManager::TraceError(message);
            }
        }
        Session()->OnAnalyzingChangeComplete(toolkit::GroupProcessedEventArgs(
            toolkit::SessionPhase::Analysis, group, changeId, toolkit::SystemType::Source, saved));
        return count;
    }

    // Replaces the comment by its clean form (control characters other than tab, CR and LF, and
    // unassigned code points removed), with one warning when anything was removed.
    virtual void ValidateComment(TChangeset& changeset) {
        const std::string pattern = "The comment of the change " + changeset.ChangesetIdentifier() +
                                    " held characters TFS cannot store ({0}); they were removed.";
        changeset.SetComment(PathMatcher::CleanComment(changeset.Comment(), MessageLog().get(), pattern));
    }

    // The changeset's files in the order their handlers run. Base: dependency order.
    virtual std::vector<ItemPtr> ReorderChangeset(TChangeset& changeset) {
        return changeset.GetOrderedFiles();
    }
    virtual std::vector<ItemPtr> GetItems(TChangeset& changeset) = 0;
    // The item's change-kind bits.
    virtual CommonChangeKind GetChangeType(const TItem& item) = 0;
    virtual ChangeHandler GetHandler(const TItem& item) { return GetHandler(GetChangeType(item)); }

    // The handler registered for the kind, the reserved bits (16, 32) and None cleared; a
    // combination without a handler of its own goes to Unhandled.
    virtual ChangeHandler GetHandler(CommonChangeKind kind) {
        EnsureHandlers();
        constexpr std::int32_t ignored = 16 | 32 | ToInt(CommonChangeKind::None);
        const std::int32_t key = ToInt(kind) & ~ignored;
        if (auto found = m_handlers.find(key); found != m_handlers.end()) {
            return found->second;
        }
        return Bind(&Algorithms::Unhandled);
    }

    virtual std::string GetChangesetIdentifier(TChangeset& changeset) = 0;
    virtual std::string GetChangesetAuthor(TChangeset& changeset) = 0;

protected:
    CommonAnalysisEngine(toolkit::VersionControlSession* session, toolkit::ChangeGroupingMananger* manager)
        : CommonAnalysisEngineBase(session, manager) {}

    virtual std::shared_ptr<Algorithms> LoadAnalysisAlgorithms() = 0;
    // A new, empty change group for the changeset.
    virtual GroupPtr CreateChangeGrouping(TChangeset& changeset) = 0;
    // The folder mapping that covers the item, or nullopt when the item is not migrated.
    virtual std::optional<toolkit::VersionControlMapping> FindChangeMapping(const TItem& item) = 0;

    virtual void BuildChangeHandlers() {
        m_handlers.clear();
        using A = Algorithms;
        const std::pair<std::int32_t, void (A::*)(const ItemPtr&, const GroupPtr&)> table[] = {
            {128, &A::None},
            {0, &A::None},
            {1024, &A::Label},
            {2048, &A::DeleteLabel},
            {1, &A::Add},
            {9, &A::Add},
            {2, &A::Branch},
            {66, &A::BranchMerge},
            {70, &A::BranchMergeDelete},
            {74, &A::BranchMergeEdit},
            {256, &A::Rename},
            {264, &A::RenameEdit},
            {768, &A::RenameUndelete},
            {320, &A::RenameMerge},
            {324, &A::RenameDeleteMerge},
            {328, &A::RenameEditMerge},
            {832, &A::RenameUndeleteMerge},
            {776, &A::RenameEditUndelete},
            {840, &A::RenameEditUndeleteMerge},
            {772, &A::RenameDeleteUndelete},
            {836, &A::RenameDeleteUndeleteMerge},
            {260, &A::RenameDelete},
            {64, &A::Merge},
            {68, &A::MergeDelete},
            {580, &A::MergeDeleteUndelete},
            {576, &A::MergeUndelete},
            {72, &A::MergeEdit},
            {584, &A::MergeEditUndelete},
            {10, &A::BranchEdit},
            {6, &A::BranchDelete},
            {512, &A::Undelete},
            {4, &A::Delete},
            {8, &A::Edit},
            {520, &A::EditUndelete},
            {516, &A::DeleteUndelete},
        };
        for (const auto& [key, operation] : table) {
            AddChangeHandler(static_cast<CommonChangeKind>(key), Bind(operation));
        }
    }

    // Registers a handler; a kind already in the table is a MigrationException naming it.
    void AddChangeHandler(CommonChangeKind kind, ChangeHandler handler) {
        const std::int32_t key = ToInt(kind);
        if (!m_handlers.emplace(key, std::move(handler)).second) {
            throw toolkit::MigrationException("A change handler for the change kind " + std::to_string(key) +
                                              " is registered already.");
        }
    }

    // Renames every label changeset of the list once; Process then leaves label names alone.
    void TranslateLabelNames(const std::vector<ChangesetPtr>& changesets) {
        if (LabelsTranslated()) {
            return;
        }
        for (const ChangesetPtr& changeset : changesets) {
            if (changeset && changeset->Type() == CommonChangesetType::Tag) {
                changeset->SetName(TranslateLabelName(changeset->Name()));
            }
        }
        SetLabelsTranslated();
    }

    using CommonAnalysisEngineBase::HasSkipMarker;
    bool HasSkipMarker(TChangeset& changeset) {
        return HasSkipMarker(changeset.Comment(), changeset.ChangesetIdentifier());
    }

    // The converter's algorithms, loaded with the handler table on first use.
    const std::shared_ptr<Algorithms>& AnalysisAlgorithms() {
        EnsureHandlers();
        return m_algorithms;
    }

    // A handler that calls the operation of the algorithms through its virtual slot, so the
    // converter's overrides take effect.
    ChangeHandler Bind(void (Algorithms::*operation)(const ItemPtr&, const GroupPtr&)) {
        std::shared_ptr<Algorithms> algorithms = m_algorithms;
        return [algorithms, operation](const ItemPtr& item, const GroupPtr& group) {
            ((*algorithms).*operation)(item, group);
        };
    }

private:
    void EnsureHandlers() {
        if (m_handlersBuilt) {
            return;
        }
        m_algorithms = LoadAnalysisAlgorithms();
        if (!m_algorithms) {
            throw toolkit::MigrationException(ProductName() +
                                              ": the converter gave no change-action algorithms.");
        }
        BuildChangeHandlers();
        m_handlersBuilt = true;
    }

    void CallHandler(const ChangeHandler& handler, const ItemPtr& item, const GroupPtr& group) {
        if (!handler) {
            throw std::invalid_argument("handler must not be null");
        }
        try {
            handler(item, group);
        } catch (const toolkit::MigrationAbortedException&) {
            throw;
        } catch (const toolkit::MigrationException& failure) {
            if (!HandleMigrationException(failure)) {
                throw;
            }
        }
    }

    std::shared_ptr<Algorithms> m_algorithms;
    std::map<std::int32_t, ChangeHandler> m_handlers;
    bool m_handlersBuilt = false;
};

} // namespace vantrel::framework
