// Files whose keywords Subversion expands change their text when they are copied or moved, though
// the repository reports no content change: the revision, date and author keywords take the
// copy's revision, and the location keywords its new URL. The target keeps the bytes a branch or
// rename brings, so such files get an edit that downloads the text at its new place.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/detail/KeywordLists.h"
#include "platform/svn/SvnErrors.h"

namespace vantrel::converters::subversion {

using framework::CommonChangeKind;
using framework::CommonItemType;
using framework::HasAnyKind;

using detail::ExpandedKeywords;
using detail::KeywordsProperty;
using detail::NamesOneOf;

bool SVNAnalysisEngine::AddKeywordEdits(const ChangesetPtr& revision, const ItemPtr& item, ItemList& extra) {
    if (m_ignoreKeywordSubstitution) {
        return false;
    }
    const bool folder = item->ItemType() == CommonItemType::Folder;
    const CommonChangeKind kind = item->ChangeKind();
    if (!HasAnyKind(kind, CommonChangeKind::Rename | CommonChangeKind::Branch) ||
        HasAnyKind(kind, CommonChangeKind::Delete) || (!folder && HasAnyKind(kind, CommonChangeKind::Edit))) {
        return false;
    }
    const int r = revision->Revision();
    SetBreadcrumb("keywords", item);
    std::vector<std::string> paths;
    try {
        if (folder) {
            paths = LocationKeywordFiles(item, r);
        } else {
            std::vector<svn::PropertyValue> values;
            SvnGetProperty(item->Name(), r, KeywordsProperty, svn::Depth::Empty, values);
            if (values.size() == 1 && NamesOneOf(values.front().Value, ExpandedKeywords)) {
                item->SetChangeKind(kind | CommonChangeKind::Edit);
                return true;
            }
            return false;
        }
    } catch (const svn::SvnNotFoundException&) {
        // Not there at this revision: nothing to expand. Every other failure fails the revision,
        // since passing over it would leave a file with the wrong text.
        return false;
    }
    bool made = false;
    for (const std::string& path : paths) {
        if (!IsMapped(path) || GetItemType(path, r) != CommonItemType::File) {
            continue;
        }
        // An item of the revision at that path downloads the new text already.
        bool covered = false;
        for (const ItemPtr& other : revision->ReadOnlyFiles()) {
            covered =
                covered || (other->Name() == path && other->ChangeKind() != CommonChangeKind::None &&
                            HasAnyKind(other->ChangeKind(), CommonChangeKind::Edit | CommonChangeKind::Add));
        }
        for (const ItemPtr& other : extra) {
            covered = covered || (other->Name() == path && other->ChangeKind() != CommonChangeKind::None);
        }
        if (covered) {
            continue;
        }
        ItemPtr edit = MakeItem(revision, path, CommonItemType::File, CommonChangeKind::Edit, r);
        edit->SetNeedsClassification(false);
        extra.push_back(edit);
        Depend(*revision, item, edit);
        made = true;
    }
    return made;
}

} // namespace vantrel::converters::subversion
