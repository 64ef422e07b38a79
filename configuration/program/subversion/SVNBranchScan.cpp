/*
 * Walks the history of the branches folder, then the trunk, then the tags folder, and gathers what
 * they find in one result. The branches walk's folders are kept as they come, while the trunk and
 * tags walks are reduced to the parents of the folders found. A failed walk does not end the run:
 * its list stays empty, its message is kept and the next walk follows.
 */
#include "configuration/program/subversion/SVNBranchScan.h"

#include "configuration/common/RepositoryBrowser.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace vantrel::setwright {

namespace {

void AddOnce(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

} // namespace

// The trim comes first, so " trunk/ " becomes "/trunk". The size check keeps "/" from being
// emptied and makes "//" the root.
std::string SVNBranchScan::RepositoryFolder(const std::string& text) {
    std::string path = core::Trim(text);
    if (path.empty()) {
        return path;
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path.front() != '/') {
        path.insert(path.begin(), '/');
    }
    return path;
}

std::string SVNBranchScan::ParentOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    // For "/trunk" the last '/' is at 0, so the result is empty, as it is for "/" and for a name
    // without a '/'.
    const auto last = trimmed.rfind('/');
    return last == std::string::npos ? std::string() : trimmed.substr(0, last);
}

SVNBranchScanResult SVNBranchScan::Run(SVNHistoricalFolderSource& history,
                                       const configuration::RepositoryBrowser& browser,
                                       const SVNBranchInfo& info, const std::function<bool()>& cancelled,
                                       const Progress& progress) {
    SVNBranchScanResult result;
    const SVNBrowserCallback report = [&progress](std::int32_t revision,
                                                  const std::vector<std::string>& found) {
        if (progress) {
            progress({revision, static_cast<std::int32_t>(found.size())});
        }
    };
    // Runs one walk; none when it failed, with the browser's message kept.
    const auto walk = [&](const std::string& typed) -> std::optional<std::vector<std::string>> {
        auto found = history.GetHistoricalChildrenFolders(RepositoryFolder(typed), info.StartRevision,
                                                          info.EndRevision, report);
        // An empty list is a success; only a missing one counts as failure. The message is read
        // right after the failing walk, and a later failure replaces it.
        if (!found) {
            result.Message = browser.ErrorMessage();
        }
        return found;
    };
    // The locations a folder had: the parents of the children found at each of them.
    const auto locations = [&](const std::string& typed, std::vector<std::string>& into) {
        if (core::Trim(typed).empty()) {
            return;
        }
        // Children "/trunk/src", "/trunk/doc" and "/old/trunk/src" give "/trunk" and "/old/trunk",
        // in the order first found. Top folders have an empty parent and add nothing.
        if (const auto found = walk(typed)) {
            for (const auto& child : *found) {
                if (const std::string parent = ParentOf(child); !parent.empty()) {
                    AddOnce(into, parent);
                }
            }
        }
    };

    if (cancelled()) {
        result.Stopped = true;
        return result;
    }
    if (!core::Trim(info.BranchesPath).empty()) {
        if (auto found = walk(info.BranchesPath)) {
            result.BranchFolders = std::move(*found);
        }
    }
    // Branch folders already found stay in the result when it is marked stopped.
    if (cancelled()) {
        result.Stopped = true;
        return result;
    }
    locations(info.TrunkPath, result.TrunkLocations);
    if (cancelled()) {
        result.Stopped = true;
        return result;
    }
    locations(info.TagsPath, result.TagFolderLocations);
    return result;
}

} // namespace vantrel::setwright
