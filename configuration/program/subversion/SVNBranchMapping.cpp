/*
 * Merges the folders found by a branch scan into the mappings and path lists of a session, without
 * touching the session itself. Apply indexes the present mappings by normalised source, adds the
 * trunk locations and branch folders that have no mapping yet, and extends the two ';'-lists.
 * Overlaps is a separate check on the targets, which Apply does not make. The helpers for trailing
 * separators decide which spellings count as one folder.
 */
#include "configuration/program/subversion/SVNBranchMapping.h"

#include "platform/core/Text.h"

#include <QString>

#include <algorithm>
#include <map>

namespace vantrel::setwright {

using configuration::FolderMapping;

namespace {

void AddOnce(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

// Keeps a lone "/", so the root does not turn into an empty path; "$/" does become "$".
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// A source as the mappings are keyed: "/trunk/" and "/trunk" name one folder.
std::string SourceKey(const std::string& source) {
    return WithoutTrailingSeparators(core::Trim(source));
}

// Unlike the function above, this one also empties a lone "/", because a name that starts with "/"
// gets appended to the result.
std::string WithoutOneTrailingSeparator(std::string path) {
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::vector<std::string> SVNBranchMapping::SplitList(const std::string& list) {
    std::vector<std::string> elements;
    for (auto& element : core::Split(list, ';')) {
        // Drops what doubled or trailing semicolons leave behind: "/a;;/b;" gives "/a" and "/b".
        if (!element.empty()) {
            elements.push_back(std::move(element));
        }
    }
    return elements;
}

std::string SVNBranchMapping::JoinList(const std::vector<std::string>& elements) {
    std::string list;
    for (const auto& element : elements) {
        list += (list.empty() ? "" : ";") + element;
    }
    return list;
}

bool SVNBranchMapping::Overlaps(const std::string& trunkTarget, const std::string& branchesTarget) {
    const QString trunk =
        QString::fromStdString(WithoutTrailingSeparators(core::Trim(trunkTarget))).toLower();
    const QString branches =
        QString::fromStdString(WithoutTrailingSeparators(core::Trim(branchesTarget))).toLower();
    if (trunk.isEmpty()) {
        return false;
    }
    if (branches == trunk) {
        return true;
    }
    // The separator at the end keeps siblings apart: "$/P/Main2" does not lie in "$/P/Main", but
    // "$/p/main/x" does.
    return branches.startsWith(trunk.endsWith('/') ? trunk : trunk + '/');
}

SVNBranchMapping::Outcome SVNBranchMapping::Apply(const Input& input, const SVNBranchScanResult& scan) {
    Outcome outcome;
    // A later mapping of the same source replaces an earlier one, as the converter would read them.
    std::map<std::string, FolderMapping> keyed;
    for (const auto& mapping : input.Mappings) {
        keyed[SourceKey(mapping.Source)] = mapping;
    }
    // Adds a mapping only if its source has none, so the user's own target and cloak flag win over
    // the scan. The key is normalised, while the mapping keeps the source as it was found.
    const auto addNew = [&keyed](const std::string& source, const std::string& target, bool cloak) {
        const std::string key = SourceKey(source);
        if (keyed.count(key) == 0) {
            FolderMapping mapping;
            mapping.Source = source;
            mapping.Destination = target;
            mapping.Cloak = cloak;
            keyed.emplace(key, std::move(mapping));
        }
    };

    // Every location the trunk had goes into the one TFS trunk folder.
    if (scan.TrunkLocations.size() > 1) {
        outcome.SeveralLocations = true;
    }
    for (const auto& location : scan.TrunkLocations) {
        addNew(location, core::Trim(input.TrunkTarget), false);
    }

    // Every branch goes into a TFS folder of its own name below the TFS branches folder.
    const std::string branchesFolder = SVNBranchScan::RepositoryFolder(input.BranchesFolder);
    // The root already ends in the separator; adding another would give "//", which no folder
    // starts with.
    const std::string below = branchesFolder == "/" ? branchesFolder : branchesFolder + "/";
    const std::string targetBase = WithoutOneTrailingSeparator(core::Trim(input.BranchesTarget));
    for (const auto& folder : scan.BranchFolders) {
        // rfind with position 0 tests the start only. Below "/branches/", the folder
        // "/branches/r1" passes and "/old/r1" does not.
        if (folder.rfind(below, 0) != 0) {
            outcome.SeveralLocations = true; // a branch that lived elsewhere too
        }
        const std::string trimmed = WithoutTrailingSeparators(folder);
        const auto last = trimmed.rfind('/');
        if (last == std::string::npos) {
            continue;
        }
        // The last name with its leading "/" goes onto the base: "/branches/r1/" with "$/P/Br/"
        // gives "$/P/Br/r1". "/old/r1" ends up in the same target, which is why the flag above is
        // set.
        addNew(folder, targetBase + trimmed.substr(last), input.CloakBranches);
    }

    std::vector<std::string> tags = SplitList(input.TagFolders);
    for (const auto& location : scan.TagFolderLocations) {
        AddOnce(tags, location);
    }
    // With no tag locations found, the user's text is kept character by character instead of being
    // split and joined.
    outcome.TagFolders = scan.TagFolderLocations.empty() ? input.TagFolders : JoinList(tags);

    // The map is ordered by key, so the page order of the input mappings is not kept.
    for (auto& [key, mapping] : keyed) {
        outcome.Mappings.push_back(std::move(mapping));
    }

    std::vector<std::string> scanned;
    const std::vector<std::string> before = SplitList(input.ScannedPaths);
    // Earlier paths come first and keep their order; a path is added once, by exact comparison.
    for (const auto* list : {&before, &scan.TrunkLocations, &scan.BranchFolders, &scan.TagFolderLocations}) {
        for (const auto& path : *list) {
            AddOnce(scanned, path);
        }
    }
    outcome.ScannedPaths = JoinList(scanned);
    return outcome;
}

} // namespace vantrel::setwright
