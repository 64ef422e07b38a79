#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel::setwright {

// How the server writes its listings: cvs 1.12 (FirstFormat) or the other server family
// (SecondFormat, whose banner says "(CVSNT)"); Undetected until a version banner told.
enum class CVSListingFormat { Undetected = 0, FirstFormat = 1, SecondFormat = 2 };

// The texts of the CVS browser's listings: the version banner, the top-level listing of `rls`,
// and the folder listings of `rls -e [-R]`, in either server's form. Folder paths come out below
// the module, each starting with '/' ("/src/lib").
class CVSListingParser {
public:
    CVSListingParser() = delete;

    // The first line starting (in any case) with "server:", else the whole text: "(CVS)" is the
    // first form, "(CVSNT)" the second, anything else undetected.
    static CVSListingFormat DetectFormat(const std::string& versionText);

    // The top-level names of an `rls` standard output: CVSROOT left out (in any case); a first
    // line that is a "Listing module:" header skipped; after an empty line (a second block of
    // "name  description" lines), the first word of each line that does not start with "-".
    static std::vector<std::string> TopLevelNames(const std::string& stdoutText);

    // The folders of a listing of `module`; false with `error` naming the line it cannot read.
    static bool ParseFirstForm(const std::string& text, const std::string& module,
                               std::vector<std::string>& folders, std::string& error);
    static bool ParseSecondForm(const std::string& text, const std::string& module,
                                std::vector<std::string>& folders, std::string& error);
    // By the format, or, undetected, the first form and then the second.
    static bool Parse(CVSListingFormat format, const std::string& text, const std::string& module,
                      std::vector<std::string>& folders, std::string& error);

    static constexpr const char* BannerPrefix = "server:";
    static constexpr const char* FirstFormatMarker = "(CVS)";
    static constexpr const char* SecondFormatMarker = "(CVSNT)";
    static constexpr const char* SkippedTopLevelName = "CVSROOT";
    static constexpr const char* SecondBlockSkipMarker = "-";
    // "cvs rls: Listing module: `mod/src'" (first form) or "... Listing module: 'mod/src'".
    static constexpr const char* HeaderMarker = "Listing module:";
    static constexpr const char* FolderEntryMarker = "D/";
    static constexpr const char* SkippedEntryMarker = "/";
    static constexpr const char* UnreadableLine = "The listing has a line that cannot be read: ";
};

} // namespace vantrel::setwright
