#include "support/LabelComparison.h"

#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlServer.h"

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
            result.Items.emplace(std::move(key), std::move(item));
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

    for (auto it = first.Items.begin(); it != first.Items.end();) {
        auto other = second.Items.find(it->first);
        if (other == second.Items.end()) {
            ++it;
            continue;
        }
        const tfs::Item& a = it->second;
        const tfs::Item& b = other->second;
        const bool identical = a.HashValue == b.HashValue;
        if (!identical && a.HashValue.size() == b.HashValue.size() && !a.IsFolder()) {
            ContentSame = false;
        }
        if (identical) {
            Identical.push_back(a);
        } else {
            Differing.emplace_back(a, b);
        }
        second.Items.erase(other);
        it = first.Items.erase(it);
    }
    for (auto& entry : first.Items) {
        OnlyInFirst.push_back(std::move(entry.second));
    }
    for (auto& entry : second.Items) {
        OnlyInSecond.push_back(std::move(entry.second));
    }
    return Differing.empty() && OnlyInFirst.empty() && OnlyInSecond.empty();
}

} // namespace vantrel::support
