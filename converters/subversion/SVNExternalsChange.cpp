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
    if (const auto ahead = m_externalsAhead.find({path, revision}); ahead != m_externalsAhead.end()) {
        return ahead->second;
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

namespace {

std::optional<int> RevisionNumber(const std::string& text) {
    int revision = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), revision).ec != std::errc()) {
        return std::nullopt;
    }
    return revision;
}

} // namespace

void SVNAnalysisEngine::DetectExternalsChange(const ItemPtr& item, ItemList& extra, bool newInTarget) {
    const auto revision = RevisionNumber(item->Revision());
    if (!revision) {
        return;
    }
    // A path added again in the same revision that moved its old folder away: the old folder's
    // file went with it.
    std::optional<std::pair<std::string, int>> before;
    if (*revision >= 2 && !newInTarget) {
        before.emplace(item->Name(), *revision - 1);
    }
    AddExternalsChange(item, item, before, extra);
}

void SVNAnalysisEngine::DetectExternalsChangeFrom(const ItemPtr& item, ItemList& extra,
                                                  const std::string& sourcePath, int sourceRevision) {
    AddExternalsChange(item, item, std::make_pair(sourcePath, sourceRevision), extra);
}

void SVNAnalysisEngine::AddExternalsChange(const ItemPtr& item, const ItemPtr& after,
                                           const std::optional<std::pair<std::string, int>>& before,
                                           ItemList& extra) {
    if (!SVNExternalsFile::IsFileMode(m_externalsHandler) || item->ItemType() != CommonItemType::Folder) {
        return;
    }
    const auto revision = RevisionNumber(item->Revision());
    if (!revision) {
        return;
    }
    SetBreadcrumb("externals", item);
    const auto now = ExternalsDefinition(item->Name(), *revision);
    const auto then = before ? ExternalsDefinition(before->first, before->second) : std::nullopt;
    CommonChangeKind kind = CommonChangeKind::None;
    if (now && !then) {
        kind = ExternalsAdded;
    } else if (!now && then) {
        kind = ExternalsDeleted;
    } else if (now && then && *now != *then) {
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
    if (const auto& changeset = after->Changeset()) {
        Depend(*changeset, after, file);
    }
}

bool SVNAnalysisEngine::IsExternalsItem(const SVNHistoryItem& item) {
    const CommonChangeKind kind = item.ChangeKind();
    return kind == ExternalsAdded || kind == ExternalsChanged || kind == ExternalsDeleted;
}

} // namespace vantrel::converters::subversion
