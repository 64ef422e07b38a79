#pragma once

#include <memory>

namespace vantrel::converters::cvs {

class CVSChangeset;

// The order of the one-revision changesets: by date, then by the first file's name (ordinal),
// then by revision number part by part as whole numbers (a branch point before its branches, 1.9
// before 1.10). A strict weak order: two changesets are equal only for the same file, revision
// and date. A changeset without files comes first.
class CVSChangesetComparer {
public:
    static const CVSChangesetComparer Instance;

    int Compare(const CVSChangeset& x, const CVSChangeset& y) const;
    bool operator()(const CVSChangeset& x, const CVSChangeset& y) const { return Compare(x, y) < 0; }
    bool operator()(const std::shared_ptr<CVSChangeset>& x, const std::shared_ptr<CVSChangeset>& y) const {
        return Compare(*x, *y) < 0;
    }
};

} // namespace vantrel::converters::cvs
