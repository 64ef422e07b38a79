// Labels of the migration engine: collected per batch by Label and DeleteLabel, then, after the
// batch's changes are pended, reconciled, unlabelled and created.

#include "framework/CommonMigrationEngine.h"

#include "framework/detail/LabelBatch.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/toolkit/BatchingContext2010.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iostream>

namespace vantrel::framework {

using toolkit::TraceManager;
using toolkit::VersionControlMigrationException;

namespace {

// Unlabel requests carry at most this many item specs, so a long list never forces the label to
// be deleted and re-created (a failed re-creation would lose every other item of the label).
constexpr std::size_t UnlabelBatchSize = 100;

// Both places that read this setting pass true as the default, so a label failure is logged and
// passed over unless the configuration turns the setting off.
constexpr const char* SkipLabelFailuresKey = "SkipLabelFailures";

bool IsFull(const tfs::ItemSpec& spec) {
    return spec.RecursionType == tfs::RecursionType::Full;
}

std::string DescribeSpec(const tfs::LabelItemSpec& spec) {
    return spec.ItemSpec.Item + (IsFull(spec.ItemSpec) ? " (recursive)" : "") + " at " +
           spec.Version.ToString();
}

// The label writes of one flush, against the target server.
class LabelWriter {
public:
    // The add scheme and the skip setting are read once here, so one flush applies the same choice
    // to every label it writes.
    LabelWriter(CommonMigrationEngine& engine, tfs::VersionControlServer& server)
        : m_engine(engine), m_server(server), m_scheme(engine.GetLabelAddScheme()),
          m_skipFailures(engine.Session().Settings().GetBool(SkipLabelFailuresKey, true)) {}

    // Must run before Unlabel and Create: those send a batch's removals ahead of its additions,
    // and only this step takes the recorded order of the actions into account.
    void Reconcile(detail::LabelBatch& batch);
    void Unlabel(const std::string& name, const std::vector<tfs::ItemSpec>& specs);
    void Create(const tfs::VersionControlLabel& label, std::vector<tfs::LabelItemSpec> specs);

private:
    void CreateStep(const tfs::VersionControlLabel& label, const std::vector<tfs::LabelItemSpec>& specs);
    void ItemByItem(const tfs::VersionControlLabel& label, const std::vector<tfs::LabelItemSpec>& specs);
    void Relabel(const tfs::VersionControlLabel& label, const tfs::LabelItemSpec& spec);
    void Fail(const tfs::VersionControlLabel& label, const tfs::LabelItemSpec& spec, const std::string& why);
    std::string ScopeOf(const std::string& name, const std::string& item) const;

    // Held by reference, like the server, so a writer must not outlive the FlushLabels call that
    // builds it.
    CommonMigrationEngine& m_engine;
    tfs::VersionControlServer& m_server;
    tfs::LabelChildOption m_scheme;
    // When true, Fail logs and returns so that the next item is tried; when false it logs and then
    // throws, which ends the flush.
    bool m_skipFailures;
};

// Replays the actions of each name in recorded order and drops the additions that a later unlabel
// cancels. For example, Label then DeleteLabel on $/P/a.c would otherwise reach the server as
// unlabel, then create, and leave the item labelled. In the reverse order nothing has been
// collected when the unlabel is replayed, so the addition survives.
void LabelWriter::Reconcile(detail::LabelBatch& batch) {
    for (const auto& [name, actions] : batch.Actions) {
        auto unlabels = batch.Unlabels.find(name);
        std::vector<tfs::LabelItemSpec>* specs = nullptr;
        for (auto& [key, list] : batch.Labels) {
            if (core::EqualsIgnoreCase(key.Name, name)) {
                specs = &list; // the last of that name in comparer order
            }
        }
        // Without both an unlabel and an addition under this name there is nothing to cancel, and
        // the specs stay as recorded, recursive ones unexpanded.
        if (unlabels == batch.Unlabels.end() || !specs) {
            continue;
        }
        // Holds the additions still standing at the current point of the replay; unlabel actions
        // remove entries from it.
        std::vector<tfs::LabelItemSpec> collected;
        for (const auto& action : actions) {
            if (!action.Unlabel) {
                // Takes the first spec with this path and removes it from the list, so a path
                // labelled twice gives its first spec to the first action and its second to the
                // next.
                auto taken = std::find_if(specs->begin(), specs->end(), [&](const tfs::LabelItemSpec& spec) {
                    return core::ServerPathEquals(spec.ItemSpec.Item, action.Path);
                });
                if (taken == specs->end()) {
                    continue;
                }
                // Copied before the erase, which invalidates the iterator and destroys the element
                // it points to.
                const tfs::LabelItemSpec spec = *taken;
                specs->erase(taken);
                if (spec.ItemSpec.RecursionType == tfs::RecursionType::None) {
                    collected.push_back(spec);
                    continue;
                }
                // A recursive spec is replaced by the single items it covers at its version,
                // because a later unlabel may remove just one of them. With $/P/src holding a.c
                // and b.c, an unlabel of $/P/src/a.c can then drop a.c and keep b.c.
                for (const auto& item :
                     m_server.GetItems(spec.ItemSpec.Item, spec.Version, spec.ItemSpec.RecursionType,
                                       tfs::DeletedState::NonDeleted, tfs::ItemType::Any)) {
                    collected.push_back({{item.ServerItem, tfs::RecursionType::None}, spec.Version, false});
                }
                continue;
            }
            const auto unlabel = std::find_if(
                unlabels->second.begin(), unlabels->second.end(),
                [&](const tfs::ItemSpec& spec) { return core::ServerPathEquals(spec.Item, action.Path); });
            if (unlabel == unlabels->second.end()) {
                continue;
            }
            // The unlabel itself stays: the label may hold the item from an earlier batch, and
            // only the unlabel takes that version away.
            if (IsFull(*unlabel)) {
                std::erase_if(collected, [&](const tfs::LabelItemSpec& spec) {
                    return core::IsServerPathAtOrBelow(spec.ItemSpec.Item, unlabel->Item);
                });
            } else {
                auto first =
                    std::find_if(collected.begin(), collected.end(), [&](const tfs::LabelItemSpec& spec) {
                        return core::ServerPathEquals(spec.ItemSpec.Item, unlabel->Item);
                    });
                if (first != collected.end()) {
                    collected.erase(first);
                }
            }
        }
        // Puts the survivors back into the batch's own list, which Create reads later. The list
        // can end up empty here; CreateStep accepts that.
        specs->insert(specs->end(), collected.begin(), collected.end());
    }
    batch.Actions.clear();
}

// Sends the removals of one label name with an empty scope. The version passed is the label
// itself, so the caller needs no changeset numbers for the items.
void LabelWriter::Unlabel(const std::string& name, const std::vector<tfs::ItemSpec>& specs) {
    std::vector<tfs::ItemSpec> single;
    std::vector<tfs::ItemSpec> recursive;
    for (const auto& spec : specs) {
        (IsFull(spec) ? recursive : single).push_back(spec);
    }
    // Recursive removals go last and newest first, after the single items they may cover.
    std::reverse(recursive.begin(), recursive.end());
    try {
        for (const auto* list : {&single, &recursive}) {
            // Cuts the list into consecutive slices: 250 specs go out as 0-100, 100-200 and
            // 200-250. An empty list makes no request.
            for (std::size_t start = 0; start < list->size(); start += UnlabelBatchSize) {
                const auto end = std::min(list->size(), start + UnlabelBatchSize);
                m_server.UnlabelItem(name, {},
                                     std::vector<tfs::ItemSpec>(list->begin() + start, list->begin() + end),
                                     tfs::VersionSpec::Label(name));
            }
        }
    } catch (const tfs::LabelNotFoundException& failure) {
        // Removing items from a label that does not exist leaves what was wanted.
        TraceManager::TraceInformation("Unlabel of " + name + " skipped: " + failure.what());
    } catch (const toolkit::MigrationException& failure) {
        // The try block encloses both loops, so slices after the failing one are not sent; the
        // flush itself goes on with the next name.
        TraceManager::TraceWarning("Unlabel of " + name + " ended: " + failure.what());
    }
}

// Takes the specs by value because it filters them and moves them into two lists. Under the two
// handler values tested here, compared without regard to case, repeated specs for an item are
// first reduced to the last one; under other values they are sent as recorded.
void LabelWriter::Create(const tfs::VersionControlLabel& label, std::vector<tfs::LabelItemSpec> specs) {
    const auto& handler = m_engine.ItemExistsHandler();
    if (core::EqualsIgnoreCase(handler, "Ignore") || core::EqualsIgnoreCase(handler, "ChangeToEdit")) {
        specs = detail::KeepLastSpecPerItem(specs);
    }
    std::vector<tfs::LabelItemSpec> recursive;
    std::vector<tfs::LabelItemSpec> rest;
    for (auto& spec : specs) {
        (IsFull(spec.ItemSpec) ? recursive : rest).push_back(std::move(spec));
    }
    // Recursive specs go first, so an item's own spec is sent after that of a folder covering it:
    // $/P at changeset 10, then $/P/a.c at changeset 12.
    CreateStep(label, recursive);
    CreateStep(label, rest);
}

// Tries the whole list in one request and falls back by kind of failure: an existing item leads to
// ItemByItem, a refused owner to a second try without one, and other errors go to the caller.
// ItemByItem calls back into this method with one spec at a time.
void LabelWriter::CreateStep(const tfs::VersionControlLabel& label,
                             const std::vector<tfs::LabelItemSpec>& specs) {
    // Usual for one of the two lists from Create, and possible for both after Reconcile; no
    // request is made for a label without items.
    if (specs.empty()) {
        return;
    }
    try {
        m_server.CreateLabel(label, specs, m_scheme);
        TraceManager::TraceInformation("Label " + label.Name + " written (" + std::to_string(specs.size()) +
                                       " item specs).");
    } catch (const tfs::ItemExistsException& failure) {
        TraceManager::TraceWarning("Label " + label.Name + ": " + failure.what() +
                                   "; labelling item by item.");
        ItemByItem(label, specs);
    } catch (const tfs::VersionControlException& failure) {
        const bool ownerRefused = dynamic_cast<const tfs::LabelOwnerChangeException*>(&failure) ||
                                  dynamic_cast<const tfs::IdentityNotFoundException*>(&failure) ||
                                  dynamic_cast<const tfs::AuthorizationException*>(&failure);
        if (!ownerRefused) {
            // Rethrows the original exception with its type intact, which lets the handler in
            // ItemByItem recognise a LabelDuplicateItemException.
            throw;
        }
        // The label's items stay exact but its owner does not: say so where the user looks.
        m_engine.LogItemWarning(nullptr, label.Name,
                                "Label " + label.Name + " is written without its owner " + label.OwnerName +
                                    ": " + failure.what());
        // The refused request may have taken a while, so a stop asked for in the meantime is
        // honoured before the server is called again.
        m_engine.Session().ThrowIfAborted();
        const tfs::VersionControlLabel withoutOwner(label.Name, {}, label.Scope, label.Comment);
        try {
            m_server.CreateLabel(withoutOwner, specs, m_scheme);
        } catch (const tfs::ItemExistsException&) {
            // Passes on the label without its owner, so the single requests do not run into the
            // same refusal again.
            ItemByItem(withoutOwner, specs);
        }
    }
}

// Splits a refused list into smaller requests. The recursion ends because a folder is replaced by
// itself without recursion plus its direct children, one level further down each time, until a
// lone non-recursive spec reaches Relabel.
void LabelWriter::ItemByItem(const tfs::VersionControlLabel& label,
                             const std::vector<tfs::LabelItemSpec>& specs) {
    // Has to come before the split: a lone non-recursive spec cannot be divided further, and
    // sending it through CreateStep again would repeat the same failure without end.
    if (specs.size() == 1 && specs.front().ItemSpec.RecursionType == tfs::RecursionType::None) {
        Relabel(label, specs.front());
        return;
    }
    std::vector<tfs::LabelItemSpec> singles;
    for (const auto& spec : specs) {
        if (spec.ItemSpec.RecursionType == tfs::RecursionType::None) {
            singles.push_back(spec);
            continue;
        }
        // The folder itself and its true children, never the same recursive spec again (which
        // would fail the same way for ever).
        const bool full = IsFull(spec.ItemSpec);
        for (const auto& item :
             m_server.GetItems(spec.ItemSpec.Item, spec.Version, tfs::RecursionType::OneLevel,
                               tfs::DeletedState::NonDeleted, tfs::ItemType::Any)) {
            const bool self = core::ServerPathEquals(item.ServerItem, spec.ItemSpec.Item);
            // Only subfolders of a fully recursive spec stay recursive. For $/P/src with a.c and a
            // folder lib, the result is src and a.c as single items and lib as a recursive one; a
            // one-level spec yields single items only.
            const auto recursion =
                !self && full && item.IsFolder() ? tfs::RecursionType::Full : tfs::RecursionType::None;
            singles.push_back({{item.ServerItem, recursion}, spec.Version, false});
        }
    }
    for (const auto& spec : singles) {
        try {
            // One spec per request, so a refusal concerns that spec alone and the others still get
            // their label.
            CreateStep(label, {spec});
        } catch (const tfs::LabelDuplicateItemException& failure) {
            Fail(label, spec, failure.what());
        }
    }
}

// Finds the scope of the label of this name that the server reports for the item, and falls back
// to the item's team project when no result has that name.
std::string LabelWriter::ScopeOf(const std::string& name, const std::string& item) const {
    for (const auto& found : m_server.QueryLabels(name, item, {}, false)) {
        if (core::EqualsIgnoreCase(found.Name, name)) {
            return found.Scope;
        }
    }
    return tfs::VersionControlPath::GetTeamProject(item);
}

// Last step for a single item: takes it out of the label and adds it again at the wanted version.
// It sends no owner, and both requests use the same scope so that they address the same label.
void LabelWriter::Relabel(const tfs::VersionControlLabel& label, const tfs::LabelItemSpec& spec) {
    std::cout << core::Redacted("Labelling " + spec.ItemSpec.Item + " with " + label.Name + " on its own.")
              << std::endl;
    try {
        const std::string scope = label.Scope.empty() ? ScopeOf(label.Name, spec.ItemSpec.Item) : label.Scope;
        m_server.UnlabelItem(label.Name, scope, {spec.ItemSpec}, tfs::VersionSpec::Label(label.Name, scope));
        m_server.CreateLabel(tfs::VersionControlLabel(label.Name, {}, scope, label.Comment), {spec},
                             m_scheme);
    } catch (const toolkit::MigrationAbortedException&) {
        // Caught ahead of the general handler, which would otherwise turn a stop of the migration
        // into one skipped item.
        throw;
    } catch (const std::exception& failure) {
        Fail(label, spec, failure.what());
    }
}

// Logs the error in either mode. A caller may continue after this returns, since it returns only
// when failures are to be skipped.
void LabelWriter::Fail(const tfs::VersionControlLabel& label, const tfs::LabelItemSpec& spec,
                       const std::string& why) {
    const std::string text =
        "The label " + label.Name + " could not be given to " + DescribeSpec(spec) + ": " + why;
    m_engine.LogItemError(nullptr, spec.ItemSpec.Item,
                          text + (m_skipFailures ? " The item is skipped (SkipLabelFailures)." : ""));
    if (!m_skipFailures) {
        throw VersionControlMigrationException(text, false);
    }
}

std::optional<int> ParsePositive(const std::string& text) {
    int value = 0;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number above zero that fits an int: "120" gives 120, while an empty
    // text, "0", "-3", "12a" and an overflowing number give no value.
    if (error != std::errc() || stop != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Creates the batch on first use; FlushLabels therefore has to allow for a null pointer when no
// label action came.
detail::LabelBatch& CommonMigrationEngine::LabelWork() {
    if (!m_labelBatch) {
        m_labelBatch = std::make_shared<detail::LabelBatch>();
    }
    return *m_labelBatch;
}

// One label may be written in several requests (recursive specs, the rest, single items), so each
// has to add to what the earlier ones wrote.
tfs::LabelChildOption CommonMigrationEngine::GetLabelAddScheme() {
    return tfs::LabelChildOption::Merge;
}

// Only records the work; the label is written by FlushLabels. The version comes from the action if
// it is a positive number, else from the changeset recorded for the source version, else it is the
// latest.
void CommonMigrationEngine::Label(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    if (action.Label().empty()) {
        throw VersionControlMigrationException("the label action names no label", false);
    }
    const std::string target = TargetPathOf(action);
    auto& batch = LabelWork();

    const std::string sourceChangeId =
        action.SourceItem() ? GetChangesetIdentifier(*action.SourceItem()) : "";
    tfs::VersionSpec version = tfs::VersionSpec::Latest();
    if (const auto given = ParsePositive(action.Version())) {
        // The target changeset the converter worked out for the item.
        version = tfs::VersionSpec::Changeset(*given);
    } else if (!sourceChangeId.empty()) {
        // Only a recorded changeset will do: the latest version instead would put the label on
        // content the source never labelled (a changeset recorded without one holds nothing).
        // A converter that names no source version for the item asks for the latest version.
        const std::string changeset = LookupRecordedChangeset(sourceChangeId);
        // When the lookup yields no usable number, the version stays at latest, which the check
        // below takes as the sign of a failed lookup.
        const auto number = ParsePositive(changeset);
        if (number) {
            version = tfs::VersionSpec::Changeset(*number);
        }
    }
    // Both conditions are needed: latest is a valid result when the action names no source
    // version, and a failure only when it names one.
    if (!sourceChangeId.empty() && version.IsLatest()) {
        const std::string text = "The label " + action.Label() + " names version '" + sourceChangeId +
                                 "' of " + target + ", which no migrated changeset holds.";
        if (!Session().Settings().GetBool(SkipLabelFailuresKey, true)) {
            throw VersionControlMigrationException(text, false);
        }
        LogItemError(&action, target, text + " The item is not labelled (SkipLabelFailures).");
        // Leaves before anything is recorded, so Labels and Actions both stay without this item
        // and Reconcile finds them in step.
        return;
    }

    tfs::LabelItemSpec spec;
    spec.ItemSpec = {target, action.Recursive() ? tfs::RecursionType::Full : tfs::RecursionType::None};
    spec.Version = version;
    // The action's own group comes before the engine's current one. With neither, the key keeps an
    // empty owner and comment.
    toolkit::ChangeGrouping* group = action.ChangeGroup() ? action.ChangeGroup() : m_currentChangeGroup.get();
    detail::LabelKey key;
    key.Name = action.Label();
    // The label's scope in the target, when the converter names one (as the action's target source
    // item): labels of one name in two scopes stay two labels.
    if (const auto* scope = dynamic_cast<const toolkit::TfsMigrationItem*>(action.TargetSourceItem().get())) {
        key.Scope = scope->ServerPath();
    }
    if (group) {
        key.Owner = GetChangeOwner(*group);
        key.Comment = group->Comment();
    }
    batch.Labels[key].push_back(spec);
    // Recorded a second time because Labels and Unlabels are separate collections and do not show
    // which came first; the flag is false for an addition and true for a removal.
    batch.Actions[action.Label()].push_back({false, target});
}

// Records the removal of one item, or of a folder's tree, from the label; the label itself is not
// deleted. Removals are kept by name alone, without the scope that Label puts in its key.
void CommonMigrationEngine::DeleteLabel(toolkit::IMigrationAction& action,
                                        toolkit::BatchingContext& context) {
    if (action.Label().empty()) {
        throw VersionControlMigrationException("the label action names no label", false);
    }
    const std::string target = TargetPathOf(action);
    auto& batch = LabelWork();
    batch.Unlabels[action.Label()].push_back(
        {target, action.Recursive() ? tfs::RecursionType::Full : tfs::RecursionType::None});
    batch.Actions[action.Label()].push_back({true, target});
}

// Writes the collected work in a fixed order: Reconcile, then the removals, then the additions.
// Removals go first so that they take away what earlier batches labelled and leave this batch's
// additions alone.
void CommonMigrationEngine::FlushLabels() {
    if (!m_labelBatch || m_labelBatch->Empty()) {
        return;
    }
    // Taken out first: a failure must not leave this batch's work for the next one.
    detail::LabelBatch work;
    std::swap(work.Labels, m_labelBatch->Labels);
    std::swap(work.Unlabels, m_labelBatch->Unlabels);
    std::swap(work.Actions, m_labelBatch->Actions);

    LabelWriter writer(*this, TargetServer());
    writer.Reconcile(work);
    for (const auto& [name, specs] : work.Unlabels) {
        writer.Unlabel(name, specs);
    }
    // Not const, because each list is moved into Create; the local batch is discarded afterwards.
    for (auto& [key, specs] : work.Labels) {
        writer.Create(tfs::VersionControlLabel(key.Name, key.Owner, key.Scope, key.Comment),
                      std::move(specs));
    }
}

} // namespace vantrel::framework
