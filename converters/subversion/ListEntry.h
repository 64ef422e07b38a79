#pragma once

#include "platform/svn/SvnTypes.h"

#include <string>

namespace vantrel::converters::subversion {

// One answer of a directory listing as the analysis keeps it: the entry (node kind and the
// fields asked for), its name, its path relative to the listed path (no leading '/'; "" is the
// listed path itself) and its URL.
struct ListEntry {
    svn::ListEntry Entry;
    std::string Name;
    std::string Path;
    std::string Uri;

    static ListEntry From(svn::ListEntry entry) {
        ListEntry result;
        result.Name = entry.Name;
        result.Path = entry.Path;
        result.Uri = entry.Url;
        result.Entry = std::move(entry);
        return result;
    }
};

} // namespace vantrel::converters::subversion
