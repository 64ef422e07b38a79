#include "converters/cvs/CVSAnalysisProvider.h"

#include <algorithm>
#include <unordered_map>

namespace vantrel::converters::cvs {

CVSAnalysisProvider::CVSAnalysisProvider() {
    // CVS paths are '/'-separated and case-sensitive.
    SetPathMatcher(framework::PathMatcher('/', true));
}

std::string CVSAnalysisProvider::InitiallyAddedComment(const std::string& fileName,
                                                       const std::string& branch) {
    return AutoCommentStart + fileName + " was initially added on branch " + branch + ".";
}

bool CVSAnalysisProvider::Consolidate() {
    if (UseCommitIdForConsolidation) {
        // One group per commit id and branch: cvs gives one id to both revisions of an import
        // (1.1 on the trunk, 1.1.1.1 on the vendor branch) and to the dead and the live revision
        // of a file added on a branch. A file's second revision in one group starts a new group,
        // so no changeset pends two changes to one path.
        struct Group {
            ChangesetPtr First;
            std::vector<ChangesetPtr> Members;
            std::set<std::string> Files;
        };
        std::vector<Group> groups;
        std::unordered_map<std::string, std::size_t> current; // commit id NUL branch -> group
        for (const ChangesetPtr& changeset : ChangesetList(ParsedChangesets)) {
            if (changeset->ReadOnlyFiles().empty())
                continue;
            const ItemPtr& file = changeset->ReadOnlyFiles().front();
            if (file->CommitId.empty())
                continue;
            std::string key = file->CommitId + '\0' + file->Branch();
            auto found = current.find(key);
            if (found == current.end() || groups[found->second].Files.count(file->Name())) {
                current[key] = groups.size();
                groups.push_back(Group{changeset, {}, {file->Name()}});
                continue;
            }
            Group& group = groups[found->second];
            group.Members.push_back(changeset);
            group.Files.insert(file->Name());
        }
        std::set<const CVSChangeset*> merged;
        for (Group& group : groups) {
            group.First->SetCanConsolidate(false);
            for (const ChangesetPtr& member : group.Members) {
                MergeChangesets(group.First, member, nullptr);
                merged.insert(member.get());
            }
        }
        std::erase_if(ParsedChangesets, [&](const ChangesetPtr& c) { return merged.count(c.get()) != 0; });
        // A group takes the date of its latest revision; the window needs the list in date order.
        std::stable_sort(ParsedChangesets.begin(), ParsedChangesets.end(),
                         [](const ChangesetPtr& a, const ChangesetPtr& b) { return a->Date() < b->Date(); });
    }
    ConsolidatedChangesets = ConsolidateChangesets(ParsedChangesets);
    return true;
}

void CVSAnalysisProvider::AugmentCommentForConsolidation(CVSChangeset& changeset) {
    if (changeset.ReadOnlyFiles().empty())
        return;
    std::string name = changeset.ReadOnlyFiles().front()->Name();
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    // "file a.c was initially added on branch BR." and the same for b.c become one text.
    const std::string pattern = AutoCommentStart + name + " was ";
    const std::string& comment = changeset.Comment();
    if (comment.starts_with(pattern))
        changeset.SetComment(AutoCommentReplacement +
                             comment.substr(std::string_view(AutoCommentStart).size() + name.size()));
}

bool CVSAnalysisProvider::ShouldCloseOutChangeset(const CVSChangeset& open, const core::DateTime& date) {
    const auto& files = open.ReadOnlyFiles();
    if (files.empty())
        return false;
    const std::string& branch = files.front()->Branch();
    for (const ItemPtr& file : files) {
        for (const auto& weak : file->Tags()) {
            TagPtr tag = weak.lock();
            if (!tag || tag->Revisions.empty())
                continue;
            if (tag->Date == open.Date())
                return true;
            if (date > tag->Date && tag->Revisions.front()->Branch() == branch)
                return true;
        }
    }
    return false;
}

void CVSAnalysisProvider::WriteItem(framework::AnalysedHistoryWriter& writer, const CVSHistoryItem& item) {
    CommonAnalysisProvider::WriteItem(writer, item);
    writer.WriteTextElement("state", item.State);
    if (!item.Tags().empty()) {
        writer.StartElement("tags");
        for (const auto& weak : item.Tags())
            if (TagPtr tag = weak.lock())
                writer.WriteTextElement("tag", tag->Name);
        writer.EndElement();
    }
    if (!item.BranchPoints().empty()) {
        writer.StartElement("branches");
        for (const auto& weak : item.BranchPoints())
            if (BranchPtr branch = weak.lock())
                writer.WriteTextElement("branch", branch->Name);
        writer.EndElement();
    }
}

namespace {

template <class TMap>
void WriteSymbolList(framework::AnalysedHistoryWriter& writer, const char* listName, const char* elementName,
                     const TMap& symbols) {
    writer.StartElement(listName);
    for (const auto& [name, symbol] : symbols) {
        writer.StartElement(elementName);
        writer.WriteTextElement("name", symbol->Name);
        // ISO UTC, as every stored date.
        writer.WriteDateElement("date", symbol->Date);
        writer.StartElement("revisions");
        for (const auto& revision : symbol->Revisions) {
            writer.StartElement("revision");
            writer.WriteTextElement("name", revision->Name());
            writer.WriteTextElement("revision", revision->Revision());
            writer.EndElement();
        }
        writer.EndElement();
        writer.EndElement();
    }
    writer.EndElement();
}

} // namespace

void CVSAnalysisProvider::WriteExtraInformation(framework::AnalysedHistoryWriter& writer) {
    WriteSymbolList(writer, "branchList", "branch", Branches);
    WriteSymbolList(writer, "tagList", "tag", Tags);
}

} // namespace vantrel::converters::cvs
