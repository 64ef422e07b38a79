#pragma once

#include "converters/subversion/SVNHistoryItem.h"
#include "framework/CommonAnalysisAlgorithms.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::converters::subversion {

class SVNVersionControlSession;

// Turns classified Subversion history items into migration actions: one handler per change kind
// (the framework's combinations call them), rename-or-undelete, the three generated-externals
// kinds, and the path mapping the migration engine uses too.
class SVNAnalysisAlgorithms : public framework::CommonAnalysisAlgorithms<SVNHistoryItem> {
public:
    // Action codes of the generated externals file, carried out by the migration engine.
    static constexpr toolkit::ChangeAction ExternalsFileAdded = static_cast<toolkit::ChangeAction>(11);
    static constexpr toolkit::ChangeAction ExternalsFileChanged = static_cast<toolkit::ChangeAction>(12);
    static constexpr toolkit::ChangeAction ExternalsFileDeleted = static_cast<toolkit::ChangeAction>(13);

    // A null session is std::invalid_argument.
    explicit SVNAnalysisAlgorithms(SVNVersionControlSession* session);

    void Add(const ItemPtr& item, const GroupPtr& group) override;
    void Edit(const ItemPtr& item, const GroupPtr& group) override;
    void Delete(const ItemPtr& item, const GroupPtr& group) override;
    void Rename(const ItemPtr& item, const GroupPtr& group) override;
    void Undelete(const ItemPtr& item, const GroupPtr& group) override;
    void Branch(const ItemPtr& item, const GroupPtr& group) override;
    void Merge(const ItemPtr& item, const GroupPtr& group) override;
    void Label(const ItemPtr& item, const GroupPtr& group) override;
    void DeleteLabel(const ItemPtr& item, const GroupPtr& group) override;
    // A copy that brings back a deleted item under another name: a rename when a folder above its
    // old place is undeleted in the same group, else an undelete onto the new name.
    void RenameUndelete(const ItemPtr& item, const GroupPtr& group) override;

    void AddExternalsFile(const ItemPtr& item, const GroupPtr& group);
    void EditExternalsFile(const ItemPtr& item, const GroupPtr& group);
    void DeleteExternalsFile(const ItemPtr& item, const GroupPtr& group);

    // The TFS path of a Subversion path under the deepest uncloaked mapping, or nothing: the
    // mapping's target and the path below its source, joined by exactly one separator whatever
    // separators either side ends in.
    std::optional<std::string> MapPath(std::string_view path) const;

    std::shared_ptr<toolkit::IMigrationAction>
    CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction action) override;
    std::shared_ptr<toolkit::IMigrationItem> CreateSourceMigrationItem(const ItemPtr& item) override;
    std::shared_ptr<toolkit::IMigrationItem> CreateTargetMigrationItem(const ItemPtr& item) override;
    ItemPtr GetPreviousRevision(const ItemPtr& item) override {
        return item ? item->PreviousRevision() : nullptr;
    }
    bool IsItemMapped(const ItemPtr& item) override;

protected:
    toolkit::VersionControlSession* Session() const override;

private:
    void AddSimple(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction action);
    // The TFS item of a Subversion path (a folder when folder is set), or null when unmapped.
    std::shared_ptr<toolkit::IMigrationItem> TfsItemOf(const std::string& path, bool folder) const;
    static std::string IdentifierOf(const std::shared_ptr<SVNChangeset>& changeset);

    SVNVersionControlSession* m_session;
};

} // namespace vantrel::converters::subversion
