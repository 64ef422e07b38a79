#include "support/LabelComparison.h"

#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlServer.h"

#include <algorithm>

namespace vantrel::support {

namespace {

// The label of that name that applies at the path: the deepest scope holding the path, else one
// scoped below it. Empty when there is none.
std::string ScopeFor(tfs::VersionControlServer& server, const std::string& path, const std::string& label) {
    std::string best;
    std::string below;
    for (const auto& found : server.QueryLabels(label, path, "", false)) {
        if (!core::EqualsIgnoreCase(found.Name, label)) {
            continue; // the query's name is a pattern
        }
        if (tfs::VersionControlPath::IsSubItem(path, found.Scope)) {
            if (best.empty() || found.Scope.size() > best.size()) {
                best = found.Scope;
            }
        } else if (below.empty()) {
            below = found.Scope;
        }
    }
    return best.empty() ? below : best;
}

} // namespace

std::string LabelComparison::RelativeKey(const std::string& normalisedPath, const std::string& serverItem) {
    std::string key =
        serverItem.size() > normalisedPath.size() ? serverItem.substr(normalisedPath.size()) : std::string();
    // "$/" ends in its separator, "$/P" does not: drop it so a root compares with a folder.
    if (!key.empty() && key.front() == tfs::VersionControlPath::Separator) {
        key.erase(0, 1);
    }
    return key;
}

LabelItems LabelComparison::Read(tfs::VersionControlServer& server, const std::string& path,
                                 const std::string& label) {
    const std::string root = tfs::VersionControlPath::Normalize(core::Trim(path));
    LabelItems result;
    const std::string scope = ScopeFor(server, root, label);
    if (scope.empty()) {
        result.Found = false;
        return result;
    }
    try {
        for (auto& item :
             server.GetItems(root, tfs::VersionSpec::Label(label, scope), tfs::RecursionType::Full)) {
            std::string key = RelativeKey(root, item.ServerItem);
            result.Items.emplace_back(std::move(key), std::move(item));
        }
        // The server lists by path already; the walk below needs key order, so make sure of it.
        const auto byKey = [](const auto& a, const auto& b) { return ServerPathLess()(a.first, b.first); };
        if (!std::is_sorted(result.Items.begin(), result.Items.end(), byKey)) {
            std::stable_sort(result.Items.begin(), result.Items.end(), byKey);
        }
    } catch (const tfs::LabelNotFoundException&) {
        result.Found = false; // deleted between the query and the read
        result.Items.clear();
    }
    return result;
}

bool LabelComparison::Compare(tfs::VersionControlServer& server, const std::string& firstPath,
                              const std::string& firstLabel, const std::string& secondPath,
                              const std::string& secondLabel, const std::function<void()>& throwIfCancelled) {
    Identical.clear();
    Differing.clear();
    OnlyInFirst.clear();
    OnlyInSecond.clear();
    MissingLabels.clear();
    ContentSame = true;

    LabelItems first = Read(server, firstPath, firstLabel);
    if (throwIfCancelled) {
        throwIfCancelled();
    }
    LabelItems second = Read(server, secondPath, secondLabel);
    if (throwIfCancelled) {
        throwIfCancelled();
    }
    if (!first.Found) {
        MissingLabels.push_back(firstLabel + " at " + core::Trim(firstPath));
    }
    if (!second.Found) {
        MissingLabels.push_back(secondLabel + " at " + core::Trim(secondPath));
    }
    if (!MissingLabels.empty()) {
        // A missing label is no tree of missing items: nothing is listed for it.
        return false;
    }

    // Both sides in key order: one walk pairs the keys both have.
    auto a = first.Items.begin();
    auto b = second.Items.begin();
    while (a != first.Items.end() || b != second.Items.end()) {
        const int order = a == first.Items.end()    ? 1
                          : b == second.Items.end() ? -1
                                                    : tfs::VersionControlPath::Compare(a->first, b->first);
        if (order < 0) {
            OnlyInFirst.push_back(std::move(a++->second));
            continue;
        }
        if (order > 0) {
            OnlyInSecond.push_back(std::move(b++->second));
            continue;
        }
        tfs::Item& mine = a++->second;
        tfs::Item& theirs = b++->second;
        if (mine.HashValue == theirs.HashValue) {
            Identical.push_back(std::move(mine));
            continue;
        }
        if (mine.HashValue.size() == theirs.HashValue.size() && !mine.IsFolder()) {
            ContentSame = false;
        }
        Differing.emplace_back(std::move(mine), std::move(theirs));
    }
    return Differing.empty() && OnlyInFirst.empty() && OnlyInSecond.empty();
}

} // namespace vantrel::support
