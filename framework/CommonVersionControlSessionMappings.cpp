// The folder-mapping look-ups of CommonVersionControlSession.

#include "framework/CommonVersionControlSession.h"

#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel::framework {

namespace {

// Guards the public look-ups below: an empty argument throws std::invalid_argument before any
// mapping is compared. The message starts with the parameter's name, so an empty folder gives
// "folder must not be empty".
void RequirePath(std::string_view path, const char* argument) {
    if (path.empty()) {
        throw std::invalid_argument(std::string(argument) + " must not be empty");
    }
}

// The segments of `path` between separators, empty ones dropped.
std::vector<std::string> Segments(std::string_view path, char separator) {
    std::vector<std::string> segments;
    // The split result is a temporary that lives as long as the loop, so its strings can be moved
    // out. With '/' as separator, "$/a//b/" gives "$", "a" and "b".
    for (std::string& segment : core::Split(path, separator)) {
        if (!segment.empty()) {
            segments.push_back(std::move(segment));
        }
    }
    return segments;
}

// Both slashes count beside the given separator, so GetMappingRoot can trim a trailing slash of
// either kind from either side's paths.
bool IsSeparatorChar(char c, char separator) {
    return c == separator || c == '/' || c == '\\';
}

// Strictly below on a segment boundary; the TFS side ignores case.
bool IsStrictlyBelow(std::string_view path, std::string_view folder, char separator, bool ignoreCase) {
    // An equal or shorter path cannot be strictly below. This test also keeps the index
    // path[folder.size()] at the end in range.
    if (path.size() <= folder.size()) {
        return false;
    }
    const std::string_view head = path.substr(0, folder.size());
    const bool prefix = ignoreCase ? core::EqualsIgnoreCase(head, folder) : head == folder;
    if (!prefix) {
        return false;
    }
    // A matching prefix is not enough: "$/ab" starts with "$/a", but its character at index 3 is
    // 'b', so it is a sibling. A folder that already ends in the separator has its boundary inside
    // the prefix and needs no further check.
    return (!folder.empty() && folder.back() == separator) || path[folder.size()] == separator;
}

} // namespace

// Returns an index into the given list, not a copy, so that InsertRootMapping can move the entry
// found. The mappings that pass the first test all cover the same path, so their sources lie on
// one line of ancestors and can be ranked by IsAtOrBelow alone. With sources "/a" and "/a/b" and
// the path "/a/b/c", index 1 wins in this order, and "/a/b" wins in the reverse order too.
std::optional<std::size_t> CommonVersionControlSession::DeepestMapping(const MappingList& mappings,
                                                                       std::string_view path) const {
    const PathMatcher& matcher = GetPathMatcher();
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < mappings.size(); ++i) {
        if (!matcher.IsAtOrBelow(path, mappings[i].Source)) {
            continue;
        }
        // The deeper mapping wins; of two equal sources the later one.
        if (!best || matcher.IsAtOrBelow(mappings[i].Source, mappings[*best].Source)) {
            best = i;
        }
    }
    return best;
}

std::optional<toolkit::VersionControlMapping>
CommonVersionControlSession::GetMappingForPath(std::string_view path, bool includeCloaked) const {
    RequirePath(path, "path");
    const MappingList& mappings = Mappings();
    const auto best = DeepestMapping(mappings, path);
    // Cloaking is judged on the deepest mapping only. If that one is cloaked, the path counts as
    // unmapped, and an uncloaked mapping further up is not used in its place.
    if (!best || (mappings[*best].Cloak && !includeCloaked)) {
        return std::nullopt;
    }
    return mappings[*best];
}

std::optional<toolkit::VersionControlMapping>
CommonVersionControlSession::GetMappingForPath(std::string_view path, std::string_view branch,
                                               bool includeCloaked) const {
    RequirePath(path, "path");
    // This is the session's own copy for the branch, with branch prefixes gone from the sources
    // and templates filled in. It is taken under the lock, and the search then runs without it. A
    // template without the placeholder makes this call throw.
    const MappingList mappings = GetBranchMappings(branch);
    const auto best = DeepestMapping(mappings, path);
    if (!best || (mappings[*best].Cloak && !includeCloaked)) {
        return std::nullopt;
    }
    return mappings[*best];
}

namespace {

// Shared by both GetMappingsBelow overloads. It keeps the order of the input list and returns
// copies, so the result stays valid when the session's mappings change later.
CommonVersionControlSession::MappingList Below(const CommonVersionControlSession::MappingList& mappings,
                                               std::string folder, const PathMatcher& matcher,
                                               bool includeCloaked) {
    // Adding the separator only where it is missing makes "a" and "a/" ask the same question. The
    // folder is taken by value because it is changed here.
    if (!folder.ends_with(matcher.SeparatorText())) {
        folder += matcher.SeparatorText();
    }
    CommonVersionControlSession::MappingList below;
    for (const auto& mapping : mappings) {
        // The folder's own mapping is left out with PathsEqual, since IsAtOrBelow alone would let
        // it in.
        if ((includeCloaked || !mapping.Cloak) && !matcher.PathsEqual(mapping.Source, folder) &&
            matcher.IsAtOrBelow(mapping.Source, folder)) {
            below.push_back(mapping);
        }
    }
    return below;
}

} // namespace

CommonVersionControlSession::MappingList
CommonVersionControlSession::GetMappingsBelow(std::string_view folder, bool includeCloaked) const {
    RequirePath(folder, "folder");
    return Below(Mappings(), std::string(folder), GetPathMatcher(), includeCloaked);
}

CommonVersionControlSession::MappingList
CommonVersionControlSession::GetMappingsBelow(std::string_view folder, std::string_view branch,
                                              bool includeCloaked) const {
    RequirePath(folder, "folder");
    // The temporary list from GetBranchMappings lives until Below returns, and Below hands back
    // copies, so nothing refers to it afterwards.
    return Below(GetBranchMappings(branch), std::string(folder), GetPathMatcher(), includeCloaked);
}

// Asks whether some mapping source lies below the folder, going by the matcher's IsBelow. Cloaked
// mappings count only with includeCloaked, and a branch without mappings gives false.
bool CommonVersionControlSession::IsFolderMapped(std::string_view folder, std::string_view branch,
                                                 bool includeCloaked) const {
    RequirePath(folder, "folder");
    const PathMatcher& matcher = GetPathMatcher();
    const MappingList mappings = GetBranchMappings(branch);
    return std::any_of(mappings.begin(), mappings.end(), [&](const toolkit::VersionControlMapping& mapping) {
        return (includeCloaked || !mapping.Cloak) && matcher.IsBelow(mapping.Source, folder);
    });
}

// A branch with its own entry uses that list alone; templates are not merged into it. Otherwise
// the templates under DefaultBranchKey are filled in for the branch, and without templates the
// result is empty. The list is returned by value because BuildBranchMappings replaces the table,
// so a reference would not outlast the lock.
CommonVersionControlSession::MappingList
CommonVersionControlSession::GetBranchMappings(std::string_view branch) const {
    std::lock_guard guard(m_lock);
    if (auto own = m_branchMappings.find(branch); own != m_branchMappings.end()) {
        return own->second;
    }
    auto templates = m_branchMappings.find(DefaultBranchKey);
    if (templates == m_branchMappings.end()) {
        return {};
    }
    MappingList mappings;
    for (const auto& mapping : templates->second) {
        // Without the placeholder, two branches would get the same target folder. One such
        // template fails the whole request, even if the others are usable.
        if (mapping.Target.find(BranchPlaceholder) == std::string::npos) {
            throw toolkit::MigrationException("The template mapping " + mapping.Source + " -> " +
                                              mapping.Target + " has no " + std::string(BranchPlaceholder) +
                                              " in its target, so it cannot be used for the branch " +
                                              std::string(branch) + ".");
        }
        // The fill-in works on a copy, so the stored template keeps its placeholder for the next
        // branch. Every occurrence in the target is replaced; the source is left as it is.
        toolkit::VersionControlMapping copy = mapping;
        copy.Target = core::ReplaceAll(mapping.Target, BranchPlaceholder, branch);
        mappings.push_back(std::move(copy));
    }
    return mappings;
}

// Returns the table's keys as they stand, so a template key or the key for unprefixed mappings
// appears too. Without `all`, a branch needs at least one uncloaked mapping to be listed.
std::vector<std::string> CommonVersionControlSession::GetMappedBranches(bool all) const {
    std::lock_guard guard(m_lock);
    std::vector<std::string> branches;
    for (const auto& [branch, mappings] : m_branchMappings) {
        if (all || std::any_of(mappings.begin(), mappings.end(), [](const auto& m) { return !m.Cloak; })) {
            branches.push_back(branch);
        }
    }
    return branches;
}

void CommonVersionControlSession::SplitBranchPrefix(std::string_view source, std::string& path,
                                                    std::string& branch) {
    // Only a source with exactly one colon is split: "dev:/a" gives branch "dev" and path "/a".
    // With no colon or with several, the whole text is the path and the branch is empty.
    const std::vector<std::string> parts = core::Split(source, ':');
    if (parts.size() == 2) {
        branch = parts[0];
        path = parts[1];
    } else {
        branch.clear();
        path = std::string(source);
    }
}

// Narrows the first target down to the leading segments that it shares with each later one. Whole
// segments are compared without regard to case, and the first target's spelling is kept: "$/p/a"
// and "$/P/b" give "$/p". Without mappings the result is empty.
std::string CommonVersionControlSession::CommonTargetRoot() const {
    std::optional<std::vector<std::string>> common;
    for (const auto& mapping : Mappings()) {
        std::string_view target = mapping.Target;
        // What follows the placeholder depends on the branch, so only the fixed part before it can
        // belong to a common root.
        if (const auto cut = target.find(BranchPlaceholder); cut != std::string_view::npos) {
            target = target.substr(0, cut);
        }
        std::vector<std::string> segments = core::Split(target, '/');
        if (!common) {
            common = std::move(segments);
            continue;
        }
        std::size_t shared = 0;
        while (shared < common->size() && shared < segments.size() &&
               core::EqualsIgnoreCase((*common)[shared], segments[shared])) {
            ++shared;
        }
        common->resize(shared);
    }
    std::string root;
    for (const std::string& segment : common.value_or(std::vector<std::string>{})) {
        root += segment + "/";
    }
    // Removes the slash added after the last segment, and further ones that come from empty
    // segments, as when a target ended in a slash.
    while (!root.empty() && (root.back() == '/' || root.back() == '\\')) {
        root.pop_back();
    }
    return root;
}

// Groups the session's mappings by branch prefix into the table that GetBranchMappings reads, and
// edits the mapping list itself on the way: it may gain a root mapping at the front and lose its
// template mappings. The list is changed only after the loop over it has ended.
void CommonVersionControlSession::BuildBranchMappings() {
    MappingList& mappings = Mappings();
    bool hasRoot = false;
    std::vector<toolkit::VersionControlMapping> noted;
    std::map<std::string, MappingList, std::less<>> table;
    for (const auto& mapping : mappings) {
        std::string path;
        std::string branch;
        SplitBranchPrefix(mapping.Source, path, branch);
        // A root mapping is only noted as present, whatever its branch prefix; it gets no entry in
        // the branch table.
        if (path == SourceRootText) {
            hasRoot = true;
            continue;
        }
        toolkit::VersionControlMapping copy = mapping;
        copy.Source = path;
        table[branch].push_back(std::move(copy));
        // The template is kept with its prefix, unlike the table's copy, because it must compare
        // equal to the list's entry when it is erased below.
        if (branch == BranchTemplateKey) {
            noted.push_back(mapping);
        }
    }

    const auto insertRoot = [&](const std::string& target) {
        toolkit::VersionControlMapping root;
        root.Source = std::string(SourceRootText);
        root.Target = target;
        root.Cloak = false;
        mappings.insert(mappings.begin(), root);
        hasRoot = true;
    };
    // Holds for several branches, or for a single template mapping that is alone in the table. The
    // next case needs one branch with at least two mappings, so the two exclude each other and at
    // most one root is added.
    if (!hasRoot && (table.size() > 1 || (table.size() == 1 && noted.size() == 1))) {
        const std::string target = CommonTargetRoot();
        if (target != NoRootText) {
            insertRoot(target);
        }
    }
    if (!hasRoot && table.size() == 1 && table.begin()->second.size() > 1) {
        const std::string target = CommonTargetRoot();
        const auto& list = table.begin()->second;
        // If a mapping already has the common root as its target, no extra root is inserted.
        if (std::none_of(list.begin(), list.end(), [&](const auto& m) { return m.Target == target; })) {
            insertRoot(target);
        }
    }
    // Once a root exists, the templates leave the mapping list but stay in the table, where
    // GetBranchMappings still needs them. Each noted entry erases one match, so duplicates, noted
    // once each, all go.
    if (hasRoot) {
        for (const auto& remove : noted) {
            auto found = std::find(mappings.begin(), mappings.end(), remove);
            if (found != mappings.end()) {
                mappings.erase(found);
            }
        }
    }
    // The table is built aside and moved in under the lock, so GetBranchMappings and
    // GetMappedBranches see either the old table or the complete new one.
    std::lock_guard guard(m_lock);
    m_branchMappings = std::move(table);
}

// Folds the paths of one side into their shared folder, one mapping at a time. With `under`, only
// paths strictly below that folder take part. The target side is compared without regard to case;
// the source side follows the path matcher.
std::string CommonVersionControlSession::GetMappingRoot(bool sourceSide,
                                                        std::optional<std::string> under) const {
    const char separator = sourceSide ? PathSeparator().front() : '/';
    const bool ignoreCase = !sourceSide || !GetPathMatcher().CaseSensitive();
    const std::string topLevel =
        sourceSide ? ValidateMappingRoot(std::nullopt, true) : std::string(TfsRootText);
    std::optional<std::string> root;
    std::string reference;
    for (const auto& mapping : Mappings()) {
        const std::string& path = sourceSide ? mapping.Source : mapping.Target;
        if (under && !IsStrictlyBelow(path, *under, separator, ignoreCase)) {
            continue;
        }
        // The first path taken is both root and reference, so a single mapping gives its own path
        // and the cut near the end leaves it whole.
        if (!root) {
            root = path;
            reference = path;
            continue;
        }
        // The root cannot rise above the top level, so the remaining mappings need no look.
        if (!topLevel.empty() && *root == topLevel) {
            reference.clear();
            break;
        }
        if (path.size() < root->size()) {
            reference = path;
        }
        const std::string prefix = ValidateMappingRoot(std::nullopt, sourceSide);
        // The side's prefix is taken off before splitting because `next` starts with it again;
        // otherwise its segments would appear twice. A text without the prefix is split whole.
        const auto rest = [&](const std::string& text) {
            return core::StartsWithIgnoreCase(text, prefix) ? std::string_view(text).substr(prefix.size())
                                                            : std::string_view(text);
        };
        const std::vector<std::string> a = Segments(rest(*root), separator);
        const std::vector<std::string> b = Segments(rest(path), separator);
        std::string next = prefix;
        // Stops at the first difference and compares whole segments: "a/bc" and "a/bd" share "a/",
        // not "a/b".
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const bool same = ignoreCase ? core::EqualsIgnoreCase(a[i], b[i]) : a[i] == b[i];
            if (!same) {
                break;
            }
            next += a[i];
            next += separator;
        }
        root = ValidateMappingRoot(next, sourceSide);
    }
    std::string result = root.value_or(std::string());
    // A root of one character, such as "/", is not trimmed, since nothing would remain.
    if (result.size() > 1) {
        if (IsSeparatorChar(result.back(), separator)) {
            while (!result.empty() && IsSeparatorChar(result.back(), separator)) {
                result.pop_back();
            }
        } else if (result != reference) {
            // A result that neither ends in a separator nor equals the reference path loses its
            // last segment: "/a/b" is cut at index 2 to "/a". The test for cut > 0 keeps "/a" from
            // becoming empty.
            const auto cut = result.find_last_of(std::string("/\\") + separator);
            if (cut != std::string::npos && cut > 0) {
                result.resize(cut);
            }
        }
    }
    return ValidateMappingRoot(result, sourceSide);
}

// Makes the mapping that covers the source root the first in the list, adding one if none does. If
// it is already at index 0, nothing changes.
void CommonVersionControlSession::InsertRootMapping() {
    const std::string root = GetMappingRoot(true);
    MappingList& mappings = Mappings();
    const auto found = root.empty() ? std::nullopt : DeepestMapping(mappings, root);
    if (!found) {
        toolkit::VersionControlMapping mapping;
        mapping.Source = root;
        mapping.Target = GetMappingRoot(false);
        // Cloaked, the new entry leaves paths that no deeper mapping covers unmapped for callers
        // that do not ask for cloaked ones. Deeper mappings still win in DeepestMapping.
        mapping.Cloak = true;
        mappings.insert(mappings.begin(), mapping);
        WriteConsole("Added a cloaked root mapping " + root + " -> " + mapping.Target + ".");
        toolkit::TraceManager::TraceInformation("session '" + Id() + "': added the cloaked root mapping " +
                                                root + " -> " + mapping.Target);
    } else if (*found != 0) {
        // The entry is copied out before the erase, which shifts the later elements and would
        // leave a reference pointing at the wrong one. The other mappings keep their order.
        toolkit::VersionControlMapping mapping = mappings[*found];
        mappings.erase(mappings.begin() + static_cast<std::ptrdiff_t>(*found));
        mappings.insert(mappings.begin(), std::move(mapping));
    }
}

} // namespace vantrel::framework
