// Labels of VersionControlServer: create, unlabel, query, delete.
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/FailureMapping.h"
#include "platform/tfs/detail/Identities.h"
#include "platform/tfs/detail/ItemQueries.h"
#include "platform/tfs/detail/OperationScope.h"
#include "platform/tfs/detail/PathRules.h"
#include "platform/tfs/detail/Store.h"
#include "platform/tfs/detail/StoreTransaction.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace vantrel::tfs {

using detail::Cursor;
using detail::ItemQueries;
using detail::Store;

namespace {

struct LabelRow {
    int Id = 0;
    std::string Name, Scope, Owner, Comment;
    std::int64_t LastModified = 0;
};

std::vector<LabelRow> LabelsNamed(Store& store, const std::string& name) {
    std::vector<LabelRow> rows;
    Cursor q(store.Sql("SELECT id, name, scope, owner, comment, last_modified FROM labels WHERE name_key = ? "
                       "ORDER BY scope_key"));
    q->Bind(1, Store::Key(name));
    while (q->Step())
        rows.push_back({q->ColumnInt(0), q->ColumnText(1), q->ColumnText(2), q->ColumnText(3),
                        q->ColumnText(4), q->ColumnInt64(5)});
    return rows;
}

std::vector<LabelRow> AllLabels(Store& store) {
    std::vector<LabelRow> rows;
    Cursor q(store.Sql(
        "SELECT id, name, scope, owner, comment, last_modified FROM labels ORDER BY name_key, scope_key"));
    while (q->Step())
        rows.push_back({q->ColumnInt(0), q->ColumnText(1), q->ColumnText(2), q->ColumnText(3),
                        q->ColumnText(4), q->ColumnInt64(5)});
    return rows;
}

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    if (pattern.empty())
        return text.empty();
    if (pattern.front() == '*')
        return WildcardMatch(pattern.substr(1), text) ||
               (!text.empty() && WildcardMatch(pattern, text.substr(1)));
    if (text.empty())
        return false;
    if (pattern.front() == '?' || pattern.front() == text.front())
        return WildcardMatch(pattern.substr(1), text.substr(1));
    return false;
}

// Scopes overlap when one holds the other: a label scoped to the team project is found from a
// folder inside it, and a query over the team project finds labels scoped deeper.
bool ScopesOverlap(const std::string& a, const std::string& b) {
    return core::IsServerPathAtOrBelow(a, b) || core::IsServerPathAtOrBelow(b, a);
}

std::vector<Item> LabelItems(Store& store, const LabelRow& row) {
    return ItemQueries::InLabel(store, VersionSpec::Label(row.Name, row.Scope), "$/", true);
}

VersionControlLabel ToLabel(const LabelRow& row) {
    VersionControlLabel label(row.Name, row.Owner, row.Scope, row.Comment);
    label.LabelId = row.Id;
    label.LastModifiedDate = core::DateTime(row.LastModified);
    return label;
}

} // namespace

std::vector<LabelResult> VersionControlServer::CreateLabel(const VersionControlLabel& label,
                                                           const std::vector<LabelItemSpec>& specs,
                                                           LabelChildOption option) {
    detail::OperationScope operation(*this, OperationType::Label);
    detail::PathRules::ValidateLabelName(label.Name);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction transaction(*m_store, true);
    auto& store = *m_store;

    // Resolve every spec to item versions; a missing item is a failure of that spec alone.
    std::map<int, Item> items;
    std::vector<int> excluded;
    std::string firstPath;
    for (const auto& spec : specs) {
        std::vector<Item> found;
        std::string path;
        try {
            path = VersionControlPath::Normalize(spec.ItemSpec.Item);
            if (firstPath.empty())
                firstPath = path;
            bool recursive = spec.ItemSpec.RecursionType != RecursionType::None;
            if (spec.Version.GetKind() == VersionSpec::Kind::Label) {
                found = ItemQueries::InLabel(store, spec.Version, path, recursive);
            } else {
                int changeset = store.ResolveChangeset(spec.Version);
                if (!recursive) {
                    if (auto item = ItemQueries::AtPath(store, path, changeset, spec.ItemSpec.DeletionId))
                        found.push_back(*item);
                } else if (spec.ItemSpec.RecursionType == RecursionType::OneLevel) {
                    found = ItemQueries::Children(store, path, changeset, true, false);
                } else {
                    found = ItemQueries::Below(store, path, changeset, true, false);
                }
            }
            if (found.empty())
                throw ItemNotFoundException("The item " + path + " does not exist at version " +
                                                spec.Version.ToString() + "; it is not labelled " +
                                                label.Name + ".",
                                            FailureCodes::ItemNotFound, path);
        } catch (const VersionControlException& e) {
            if (dynamic_cast<const LabelNotFoundException*>(&e) ||
                dynamic_cast<const ChangesetNotFoundException*>(&e) ||
                dynamic_cast<const ItemNotFoundException*>(&e) ||
                dynamic_cast<const InvalidPathException*>(&e)) {
                ReportFailure(detail::ToFailure(e, RequestType::None));
                continue;
            }
            throw;
        }
        for (auto& item : found) {
            if (spec.Exclude) {
                excluded.push_back(item.ItemId);
                continue;
            }
            auto [it, inserted] = items.emplace(item.ItemId, item);
            if (!inserted && it->second.ChangesetId != item.ChangesetId)
                throw LabelDuplicateItemException(
                    "The item " + item.ServerItem + " is given twice for label " + label.Name +
                        ", at changesets " + std::to_string(it->second.ChangesetId) + " and " +
                        std::to_string(item.ChangesetId) + ".",
                    FailureCodes::LabelDuplicateItem, item.ServerItem);
        }
    }
    for (int id : excluded)
        items.erase(id);

    auto scope = label.Scope.empty()
                     ? VersionControlPath::GetTeamProject(firstPath.empty() ? "$/" : firstPath)
                     : VersionControlPath::Normalize(label.Scope);
    if (scope.empty())
        scope = "$/";
    auto user = AuthorizedUser();
    if (!detail::Identities::Has(store, user, scope, Permissions::Label))
        throw AuthorizationException(user + " may not label in " + scope + ".", FailureCodes::NotAuthorized,
                                     scope);

    std::optional<LabelRow> existing;
    for (auto& row : LabelsNamed(store, label.Name))
        if (core::ServerPathEquals(row.Scope, scope))
            existing = row;
    std::string owner;
    if (!label.OwnerName.empty())
        owner =
            detail::Identities::Require(store, label.OwnerName, "owner of label " + label.Name).UniqueName;
    if (existing && !owner.empty() && !core::EqualsIgnoreCase(owner, existing->Owner))
        throw LabelOwnerChangeException("The label " + label.Name + "@" + scope + " belongs to " +
                                            existing->Owner + "; it cannot be given to " + owner + ".",
                                        FailureCodes::LabelOwnerChange);
    if (owner.empty())
        owner = existing ? existing->Owner : user;
    if (!existing && items.empty())
        return {};

    if (existing && option == LabelChildOption::Merge) {
        for (const auto& held : LabelItems(store, *existing)) {
            for (const auto& [id, item] : items)
                if (id != held.ItemId && core::ServerPathEquals(held.ServerItem, item.ServerItem))
                    throw ItemExistsException("The label " + label.Name + " already holds another item at " +
                                                  item.ServerItem + ".",
                                              FailureCodes::ItemExists, item.ServerItem);
        }
    }

    auto now = core::DateTime::UtcNow().Ticks();
    int labelId;
    if (existing) {
        labelId = existing->Id;
        Cursor q(store.Sql("UPDATE labels SET owner = ?, comment = ?, last_modified = ? WHERE id = ?"));
        q->Bind(1, owner).Bind(2, label.Comment).Bind(3, now).Bind(4, labelId);
        q->Step();
        if (option == LabelChildOption::Replace) {
            Cursor d(store.Sql("DELETE FROM label_items WHERE label_id = ?"));
            d->Bind(1, labelId);
            d->Step();
        }
    } else {
        Cursor q(
            store.Sql("INSERT INTO labels(name, name_key, scope, scope_key, owner, comment, last_modified) "
                      "VALUES(?, ?, ?, ?, ?, ?, ?)"));
        q->Bind(1, label.Name).Bind(2, Store::Key(label.Name)).Bind(3, scope).Bind(4, Store::Key(scope));
        q->Bind(5, owner).Bind(6, label.Comment).Bind(7, now);
        q->Step();
        labelId = static_cast<int>(store.Db().LastInsertRowId());
    }
    for (const auto& [id, item] : items) {
        Cursor q(
            store.Sql("INSERT INTO label_items(label_id, item_id, changeset_id, page_key) VALUES(?, ?, ?, ?) "
                      "ON CONFLICT(label_id, item_id) DO UPDATE SET changeset_id = excluded.changeset_id, "
                      "page_key = excluded.page_key"));
        q->Bind(1, labelId)
            .Bind(2, id)
            .Bind(3, item.ChangesetId)
            .Bind(4, ItemQueries::PageOrderKey(item.ServerItem));
        q->Step();
    }
    transaction.Commit();
    return {{label.Name, scope, existing ? LabelResultStatus::Updated : LabelResultStatus::Created}};
}

std::vector<LabelResult> VersionControlServer::UnlabelItem(const std::string& labelName,
                                                           const std::string& labelScope,
                                                           const std::vector<ItemSpec>& specs,
                                                           const VersionSpec&) {
    detail::OperationScope operation(*this, OperationType::Unlabel);
    std::lock_guard lock(m_store->Mutex());
    auto& store = *m_store;
    auto candidates = LabelsNamed(store, labelName);
    std::optional<LabelRow> label;
    auto scope = labelScope.empty() ? std::string() : VersionControlPath::Normalize(labelScope);
    for (const auto& row : candidates) {
        bool fits = scope.empty()
                        ? (specs.empty() ||
                           ScopesOverlap(row.Scope, VersionControlPath::Normalize(specs.front().Item)))
                        : ScopesOverlap(row.Scope, scope);
        if (fits) {
            label = row;
            break;
        }
    }
    if (!label)
        throw LabelNotFoundException("The label " + labelName + (scope.empty() ? "" : "@" + scope) +
                                         " does not exist.",
                                     FailureCodes::LabelNotFound);
    auto held = LabelItems(store, *label);
    detail::StoreTransaction transaction(store, true);
    for (const auto& spec : specs) {
        auto path = VersionControlPath::Normalize(spec.Item);
        int removed = 0;
        for (const auto& item : held) {
            bool match = spec.RecursionType == RecursionType::None
                             ? core::ServerPathEquals(item.ServerItem, path)
                             : core::IsServerPathAtOrBelow(item.ServerItem, path);
            if (!match)
                continue;
            Cursor q(store.Sql("DELETE FROM label_items WHERE label_id = ? AND item_id = ?"));
            q->Bind(1, label->Id).Bind(2, item.ItemId);
            q->Step();
            removed += store.Db().Changes();
        }
        if (removed == 0) {
            Failure failure;
            failure.Code = FailureCodes::ItemNotFound;
            failure.Message = "The label " + labelName + " holds no item " + path + ".";
            failure.ServerItem = path;
            failure.Severity = SeverityType::Warning;
            ReportFailure(failure);
        }
    }
    Cursor q(store.Sql("UPDATE labels SET last_modified = ? WHERE id = ?"));
    q->Bind(1, core::DateTime::UtcNow().Ticks()).Bind(2, label->Id);
    q->Step();
    transaction.Commit();
    return {{label->Name, label->Scope, LabelResultStatus::Updated}};
}

std::vector<VersionControlLabel>
VersionControlServer::QueryLabels(const std::string& labelName, const std::string& labelScope,
                                  const std::string& owner, bool includeItems, const std::string& filterItem,
                                  const VersionSpec&) const {
    detail::OperationScope operation(*this, OperationType::QueryLabels);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction reading(*m_store, false);
    auto& store = *m_store;
    auto pattern = Store::Key(labelName);
    auto scope = labelScope.empty() ? std::string() : VersionControlPath::Normalize(labelScope);
    auto filter = filterItem.empty() ? std::string() : VersionControlPath::Normalize(filterItem);
    std::string ownerName;
    if (!owner.empty()) {
        auto identity = detail::Identities::Find(store, owner);
        ownerName = identity ? identity->UniqueName : owner;
    }
    std::vector<VersionControlLabel> labels;
    for (const auto& row : AllLabels(store)) {
        if (!pattern.empty() && !WildcardMatch(pattern, Store::Key(row.Name)))
            continue;
        if (!scope.empty() && !ScopesOverlap(row.Scope, scope))
            continue;
        if (!ownerName.empty() && !core::EqualsIgnoreCase(row.Owner, ownerName))
            continue;
        std::vector<Item> items;
        if (includeItems || !filter.empty())
            items = LabelItems(store, row);
        if (!filter.empty()) {
            bool any = false;
            for (const auto& item : items)
                any = any || core::IsServerPathAtOrBelow(item.ServerItem, filter);
            if (!any)
                continue;
        }
        auto label = ToLabel(row);
        if (includeItems)
            label.Items = std::move(items);
        labels.push_back(std::move(label));
    }
    return labels;
}

std::vector<Item> VersionControlServer::QueryLabelItems(const std::string& labelName,
                                                        const std::string& labelScope,
                                                        const std::string& afterServerItem, int afterItemId,
                                                        int maxCount) const {
    detail::OperationScope operation(*this, OperationType::QueryLabels);
    std::lock_guard lock(m_store->Mutex());
    detail::StoreTransaction reading(*m_store, false);
    const int id = ItemQueries::LabelId(*m_store, VersionSpec::Label(labelName, labelScope));
    const auto after = afterServerItem.empty() ? std::string() : ItemQueries::PageOrderKey(afterServerItem);
    return ItemQueries::InLabelPage(*m_store, id, after, afterItemId, std::max(0, maxCount));
}

std::vector<LabelResult> VersionControlServer::DeleteLabel(const std::string& labelName,
                                                           const std::string& labelScope) {
    detail::OperationScope operation(*this, OperationType::DeleteLabel);
    std::lock_guard lock(m_store->Mutex());
    auto& store = *m_store;
    auto scope = labelScope.empty() ? std::string() : VersionControlPath::Normalize(labelScope);
    std::vector<LabelResult> results;
    detail::StoreTransaction transaction(store, true);
    for (const auto& row : LabelsNamed(store, labelName)) {
        if (!scope.empty() && !core::IsServerPathAtOrBelow(row.Scope, scope))
            continue;
        Cursor d(store.Sql("DELETE FROM label_items WHERE label_id = ?"));
        d->Bind(1, row.Id);
        d->Step();
        Cursor q(store.Sql("DELETE FROM labels WHERE id = ?"));
        q->Bind(1, row.Id);
        q->Step();
        results.push_back({row.Name, row.Scope, LabelResultStatus::Deleted});
    }
    if (results.empty())
        throw LabelNotFoundException("The label " + labelName + (scope.empty() ? "" : "@" + scope) +
                                         " does not exist.",
                                     FailureCodes::LabelNotFound);
    transaction.Commit();
    return results;
}

} // namespace vantrel::tfs
