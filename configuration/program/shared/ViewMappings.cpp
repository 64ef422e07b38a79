/*
 * Turns a view tree and two target folders into folder mappings, and merges such a list into an
 * existing one. Generation asks the sourcesOf callback for each view's paths, root view first, and
 * the merge then decides by branch and source which results are new. The functions keep no state
 * between calls.
 */
#include "configuration/program/shared/ViewMappings.h"

#include "configuration/program/shared/ViewTree.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <set>

namespace vantrel::setwright {

using configuration::FolderMapping;

namespace {

constexpr char TfsSeparator = '/';

} // namespace

bool ViewFoldersOverlap(const ViewMappingEntry& entry) {
    if (entry.RootViewFolder.empty() || entry.ViewsParentFolder.empty()) {
        return false;
    }
    const std::string root = core::FoldCase(entry.RootViewFolder);
    const std::string parent = core::FoldCase(entry.ViewsParentFolder);
    if (parent == root) {
        return true;
    }
    // The closing separator keeps the match to whole folder names: with root "$/App",
    // "$/app/Views" lies inside, but "$/Apple" does not.
    const std::string prefix = root.back() == TfsSeparator ? root : root + TfsSeparator;
    return parent.starts_with(prefix);
}

GeneratedViewMappings
GenerateViewMappings(const ViewMappingEntry& entry, configuration::RepositoryItem& viewTree,
                     const std::function<std::vector<std::string>(const std::string&)>& sourcesOf) {
    GeneratedViewMappings result;
    // Mappings of one view differ in Source only; two sources give two mappings with the same
    // target and set SeveralNames.
    auto add = [&](const std::string& view, const std::string& target) {
        const auto sources = sourcesOf(view);
        if (sources.size() > 1) {
            result.SeveralNames = true;
        }
        for (const std::string& source : sources) {
            FolderMapping mapping;
            mapping.Branch = view;
            mapping.Source = source;
            mapping.Destination = target;
            result.Mappings.push_back(std::move(mapping));
        }
    };
    if (!entry.RootViewFolder.empty()) {
        add(viewTree.Name, entry.RootViewFolder);
    }
    if (!entry.ViewsParentFolder.empty()) {
        std::string parent = entry.ViewsParentFolder;
        if (parent.back() != TfsSeparator) {
            parent += TfsSeparator;
        }
        const auto views = BreadthFirst(viewTree);
        // Index 0 is the root view, which has its own folder. With parent "$/Views", a view "Dev"
        // goes to "$/Views/Dev", however deep it sits in the tree.
        for (std::size_t i = 1; i < views.size(); ++i) {
            add(views[i]->Name, parent + views[i]->Name);
        }
    }
    return result;
}

std::vector<FolderMapping> MergeViewMappings(std::vector<FolderMapping> existing,
                                             const std::vector<FolderMapping>& generated) {
    // Destination is no part of the key, so an existing mapping wins even when the generated one
    // points elsewhere.
    std::set<std::pair<std::string, std::string>> taken;
    for (const FolderMapping& mapping : existing) {
        taken.emplace(mapping.Branch, mapping.Source);
    }
    for (const FolderMapping& mapping : generated) {
        // The emplace also records the key, so a pair repeated within the generated list is added
        // once, with its first destination.
        if (taken.emplace(mapping.Branch, mapping.Source).second) {
            existing.push_back(mapping);
        }
    }
    std::stable_sort(existing.begin(), existing.end(), [](const FolderMapping& a, const FolderMapping& b) {
        return a.Branch != b.Branch ? a.Branch < b.Branch : a.Source < b.Source;
    });
    return existing;
}

} // namespace vantrel::setwright
