// A folder's svn:externals definition has no place in the target: the migration writes it into a
// generated file in the folder. The analysis tells the file's add, change and delete apart by the
// definition at the revision and at the one before.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNExternalsFile.h"
#include "platform/svn/SvnErrors.h"

#include <charconv>

namespace vantrel::converters::subversion {

using framework::CommonChangeKind;
using framework::CommonItemType;

std::optional<std::string> SVNAnalysisEngine::ExternalsDefinition(const std::string& path, int revision) {
    if (revision < 1) {
        return std::nullopt;
    }
    std::vector<svn::PropertyValue> values;
    try {
        SvnGetProperty(path, revision, SVNExternalsFile::PropertyName, svn::Depth::Empty, values);
    } catch (const svn::SvnNotFoundException&) {
        // The folder is not there at that revision: no definition. Every other failure fails the
        // revision, since passing over it would leave the target's file wrong.
        return std::nullopt;
    }
    if (values.size() != 1) {
        return std::nullopt;
    }
    return values.front().Value;
}

void SVNAnalysisEngine::DetectExternalsChange(const ItemPtr& item, ItemList& extra, bool newInTarget) {
    if (!SVNExternalsFile::IsFileMode(m_externalsHandler) || item->ItemType() != CommonItemType::Folder) {
        return;
    }
    int revision = 0;
    const std::string& text = item->Revision();
    if (std::from_chars(text.data(), text.data() + text.size(), revision).ec != std::errc()) {
        return;
    }
    SetBreadcrumb("externals", item);
    const auto now = ExternalsDefinition(item->Name(), revision);
    // A path added again in the same revision that moved its old folder away: the old folder's
    // file went with it.
    const auto before =
        revision >= 2 && !newInTarget ? ExternalsDefinition(item->Name(), revision - 1) : std::nullopt;
    CommonChangeKind kind = CommonChangeKind::None;
    if (now && !before) {
        kind = ExternalsAdded;
    } else if (!now && before) {
        kind = ExternalsDeleted;
    } else if (now && before && *now != *before) {
        kind = ExternalsChanged;
    }
    if (kind == CommonChangeKind::None) {
        return;
    }
    auto file = std::make_shared<SVNHistoryItem>();
    file->SetName(item->Name());
    file->SetItemType(CommonItemType::File);
    file->SetChangeKind(kind);
    file->SetRevision(item->Revision());
    file->SetDate(item->Date());
    file->SetChangeset(item->Changeset());
    file->SetNeedsClassification(false);
    extra.push_back(file);
    // The file is written into the folder, which must be there first.
    if (const auto& changeset = item->Changeset()) {
        Depend(*changeset, item, file);
    }
}

bool SVNAnalysisEngine::IsExternalsItem(const SVNHistoryItem& item) {
    const CommonChangeKind kind = item.ChangeKind();
    return kind == ExternalsAdded || kind == ExternalsChanged || kind == ExternalsDeleted;
}

} // namespace vantrel::converters::subversion
