#pragma once

#include "platform/tfs/Item.h"
#include "platform/tfs/VersionControlPath.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::support {

// Orders server paths and the keys cut from them as the server does: segment-wise, ignoring case.
struct ServerPathLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return tfs::VersionControlPath::Compare(a, b) < 0;
    }
};

// The items of one label below one path, keyed by their path relative to it, in key order.
struct LabelItems {
    bool Found = true; // false: no label of that name holds the path
    std::vector<std::pair<std::string, tfs::Item>> Items;
};

// Compares the items of two labels by relative path and content hash.
class LabelComparison {
public:
    // The label's items at and below the path, with full recursion. The label is the one of that
    // name whose scope holds the path (a same-named label of another team project is not it); a
    // name without such a label gives Found false. The path is normalised first (a trailing '/'
    // dropped), so the keys of both sides are cut alike; InvalidPathException for a text that is no
    // server path.
    static LabelItems Read(tfs::VersionControlServer& server, const std::string& path,
                           const std::string& label);
    // The key of an item below the (normalised) path: what follows the path and its separator.
    static std::string RelativeKey(const std::string& normalisedPath, const std::string& serverItem);

    // Fills the lists below; true when the labels agree. `cancelled` is asked between the reads.
    bool Compare(tfs::VersionControlServer& server, const std::string& firstPath,
                 const std::string& firstLabel, const std::string& secondPath, const std::string& secondLabel,
                 const std::function<void()>& throwIfCancelled = {});

    std::vector<tfs::Item> Identical;
    // First and second item of a relative path whose hashes differ.
    std::vector<std::pair<tfs::Item, tfs::Item>> Differing;
    std::vector<tfs::Item> OnlyInFirst;
    std::vector<tfs::Item> OnlyInSecond;
    // False once two files of equal hash length differ in content.
    bool ContentSame = true;
    // "label at path" for each side whose label does not exist there.
    std::vector<std::string> MissingLabels;
};

} // namespace vantrel::support
