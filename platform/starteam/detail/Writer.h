#pragma once

#include "platform/core/Sqlite.h"
#include "platform/starteam/StoreBuilder.h"
#include "platform/starteam/detail/Model.h"
#include "platform/starteam/detail/Store.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::starteam::detail {

// The builder's rules over the store's rows: ids, times, names, derived copies, branching on
// change. Every change runs through Run, inside the open transaction or in one of its own.
class Writer {
public:
    explicit Writer(std::shared_ptr<Store> store);

    Store& Db() { return *m_store; }
    Model& Models() { return m_model; }

    // --- transactions ---------------------------------------------------------------------------

    void Begin();
    void Commit();
    void Rollback();

    // Runs one change: inside the open transaction, or in one of its own.
    template <typename F> auto Run(F&& change) {
        m_model.ClearCache();
        if (m_transaction)
            return change();
        core::SqliteTransaction transaction(m_store->Db());
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            transaction.Commit();
        } else {
            auto result = change();
            transaction.Commit();
            return result;
        }
    }

    // --- ids, times, users ----------------------------------------------------------------------

    int NextId(const char* kind);

    std::int64_t Step() const { return m_step; }
    void SetStep(std::int64_t step);

    // The change's time: given (not before the last change) or the last time plus the step.
    Millis TimeOf(const Change& change);

    int UserOf(const Change& change) const { return change.By.value_or(m_defaultUser); }

    void SetDefaultUser(int id);
    int DefaultUser() const { return m_defaultUser; }
    // The first user made becomes the default inside the change that makes it (the caller
    // stores it).
    void TakeFirstUserAsDefault(int id) {
        if (m_defaultUser == 0)
            m_defaultUser = id;
    }

    // --- look-ups -------------------------------------------------------------------------------

    ViewRow ViewOf(int viewId);

    std::optional<int> Child(int viewId, int folderId, std::string_view name);

    std::optional<int> Resolve(const ViewRow& view, const std::string& path);

    ItemRow ItemAt(const ViewRow& view, const std::string& path);

    ItemRow FolderAt(const ViewRow& view, const std::string& path);

    // The parent folder of a new item at `path`, and its name.
    std::pair<ItemRow, std::string> PlaceFor(const ViewRow& view, const std::string& path);

    void CheckFree(const ViewRow& view, int folderId, const std::string& name);

    RevisionRow Tip(const ItemRow& item);

    // --- rows -----------------------------------------------------------------------------------

    int NewObject(int rootId, int parentId, std::int64_t branchRev, const std::string& prefix);

    std::int64_t NewRevision(int objectId, Millis time, int user, const std::string& comment,
                             const std::string& name, const std::string* bytes, const std::string& hash,
                             std::int64_t length, int viewId);

    void AddBinding(int itemId, Millis time, int objectId, std::int64_t pinRev);

    void AddLocation(int itemId, const LocationRow& row);

    int InsertItem(const ItemRow& row);

    // A new item with a new object whose first revision is made in `view`.
    ItemRow CreateItem(const ViewRow& view, ItemKind kind, int folderId, const std::string& name,
                       const std::string* bytes, Millis time, int user, const std::string& comment);

    static bool Derives(ViewKind kind) { return kind != ViewKind::Root && kind != ViewKind::Blank; }

    std::vector<ViewRow> ChildViews(int viewId);

    std::optional<int> CopyIn(int viewId, int parentItemId);

    // A view-derived copy of `source` in `view` under `folderId`; its location records begin
    // with the source's.
    ItemRow Derive(const ItemRow& source, const ViewRow& view, int folderId, int objectId,
                   std::int64_t pinRev, const std::string& nameKey, Millis time, int user,
                   std::optional<Millis> sourceUpTo, std::optional<Millis> objectTime);

    // A new item of a view appears in every floating view derived from it.
    void Propagate(const ItemRow& item, Millis time, int user);

    // Copies that still follow `item` move with it onto its new object.
    void Rebind(const ItemRow& item, int oldObject, int newObject, Millis time);

    // A new revision of an item (edit or rename): on its own line, the object it follows, or a
    // new branch when the item branches on change.
    void Revise(const ViewRow& view, ItemRow item, const std::string& name, const std::string* bytes,
                Millis time, int user, const std::string& comment);

    std::vector<int> LiveBelow(int folderId);

    std::optional<LabelRow> LabelByName(int viewId, const std::string& name);

    LabelRow LabelOrThrow(const ViewRow& view, const std::string& name);

private:
    std::shared_ptr<Store> m_store;
    Model m_model;
    std::unique_ptr<core::SqliteTransaction> m_transaction;
    std::int64_t m_step = 1000;
    int m_defaultUser = 0;
};

} // namespace vantrel::starteam::detail
