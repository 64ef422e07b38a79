/*
 * Orders the keys under which a batch's label work is grouped, and thins out the item specs
 * gathered for a label. The comparers decide which entries of the LabelBatch maps coincide: names
 * or keys that compare equal share one entry and so one list.
 */
#include "framework/detail/LabelBatch.h"

#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"

#include <set>

namespace vantrel::framework::detail {

bool LabelKeyLess::operator()(const LabelKey& a, const LabelKey& b) const {
    if (const int byName = core::CompareOrdinalIgnoreCase(a.Name, b.Name); byName != 0) {
        return byName < 0;
    }
    if (const int byScope = core::CompareOrdinalIgnoreCase(a.Scope, b.Scope); byScope != 0) {
        return byScope < 0;
    }
    if (const int byOwner = core::CompareOrdinalIgnoreCase(a.Owner, b.Owner); byOwner != 0) {
        return byOwner < 0; // the empty owner (none) sorts first
    }
    // The comment alone is compared with case, so "Fix" and "fix" give two keys.
    return core::CompareOrdinal(a.Comment, b.Comment) < 0;
}

bool LabelNameLess::operator()(const std::string& a, const std::string& b) const {
    return core::CompareOrdinalIgnoreCase(a, b) < 0;
}

std::vector<tfs::LabelItemSpec> KeepLastSpecPerItem(const std::vector<tfs::LabelItemSpec>& specs) {
    auto isChangeset = [](const tfs::LabelItemSpec& spec) {
        return spec.Version.GetKind() == tfs::VersionSpec::Kind::Changeset;
    };
    // Walk from the end: the first changeset spec met for a path is the one given last.
    std::set<std::string, core::ServerPathLess> seen;
    std::vector<bool> keep(specs.size(), true);
    // Given A at changeset 5, B at another kind of version, then A at changeset 7, the walk keeps
    // the last, skips B and drops the first; the result is B, then A at 7.
    for (std::size_t i = specs.size(); i-- > 0;) {
        if (!isChangeset(specs[i])) {
            continue;
        }
        if (!seen.insert(specs[i].ItemSpec.Item).second) {
            keep[i] = false;
        }
    }
    std::vector<tfs::LabelItemSpec> result;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (keep[i]) {
            result.push_back(specs[i]);
        }
    }
    return result;
}

} // namespace vantrel::framework::detail
