#pragma once

#include <string>

namespace vantrel::setwright {

// Depot paths as the server reads them. The browser holds paths as people write them
// ("//depot/a@b"); what reaches a command has the characters the server reads as revision
// markers or wildcards escaped, so a typed path lists exactly that folder.
class PerforcePathText {
public:
    PerforcePathText() = delete;

    // '@', '#', '%' and '*' as "%40", "%23", "%25" and "%2A".
    static std::string Escape(const std::string& path);
    // The reverse, for paths the server returns; other '%' texts stay as they are.
    static std::string Unescape(const std::string& path);
    // Whether the path holds "...", the server's "everything below": no escape exists for it.
    static bool HoldsRecursiveWildcard(const std::string& path);

    static constexpr const char* RecursiveWildcard = "...";
};

} // namespace vantrel::setwright
