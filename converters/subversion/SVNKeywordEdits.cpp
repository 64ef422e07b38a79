// Files whose keywords Subversion expands change their text when they are copied or moved, though
// the repository reports no content change: the revision, date and author keywords take the
// copy's revision, and the location keywords its new URL. The target keeps the bytes a branch or
// rename brings, so such files get an edit that downloads the text at its new place.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "platform/core/Text.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"

#include <array>
#include <sstream>

namespace vantrel::converters::subversion {

using framework::CommonChangeKind;
using framework::CommonItemType;
using framework::HasAnyKind;

namespace {

constexpr const char* KeywordsProperty = "svn:keywords";

// Every keyword libsvn expands, and those among them that name the file's location.
constexpr std::array<std::string_view, 11> ExpandedKeywords = {"LastChangedDate",
                                                               "Date",
                                                               "LastChangedRevision",
                                                               "Rev",
                                                               "Revision",
                                                               "LastChangedBy",
                                                               "Author",
                                                               "HeadURL",
                                                               "URL",
                                                               "Id",
                                                               "Header"};
constexpr std::array<std::string_view, 3> LocationKeywords = {"HeadURL", "URL", "Header"};

template <std::size_t N>
bool NamesOneOf(const std::string& value, const std::array<std::string_view, N>& keywords) {
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        for (const std::string_view keyword : keywords) {
            if (core::EqualsIgnoreCase(word, keyword)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::vector<std::string> SVNAnalysisEngine::LocationKeywordFiles(const std::string& folder, int revision) {
    std::vector<svn::PropertyValue> values;
    SvnGetProperty(folder, revision, KeywordsProperty, svn::Depth::Infinity, values);
    std::vector<std::string> paths;
    for (const svn::PropertyValue& value : values) {
        if (!NamesOneOf(value.Value, LocationKeywords)) {
            continue;
        }
        const std::string& path = value.RepositoryPath;
        if (path.empty() || path.front() != '/' || (path != folder && !StartsWithFolder(path, folder))) {
            throw toolkit::MigrationException("The keyword list of " + value.Url + " at revision " +
                                              std::to_string(revision) + " names no path below " + folder +
                                              ".");
        }
        paths.push_back(path);
    }
    return paths;
}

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
            paths = LocationKeywordFiles(item->Name(), r);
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
