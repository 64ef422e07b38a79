/*
 * Holds the fixed texts that DependencyChecker hands out, one accessor for each, all generated by
 * a single macro. The checker fills the "{0}" in a text with a component label before a user sees
 * it.
 */
#include "runner/DependencyErrors.h"

namespace vantrel::runner {

// Key must match a static member declared in DependencyErrors, or the definition does not compile.
// The string is built at the first call, which the language makes thread-safe, and later calls
// return the same object, so callers may keep the reference while the program runs normally.
#define VANTREL_DEPENDENCY_TEXT(Key, Text)                                                                   \
    const std::string& DependencyErrors::Key() {                                                             \
        static const std::string text = Text;                                                                \
        return text;                                                                                         \
    }

// With the label "The TFS client library" this reads "The TFS client library is not installed, so
// ...". A text that gains or loses "{0}" needs its call in the checker adapted, since only some of
// the calls replace it.
VANTREL_DEPENDENCY_TEXT(TFSTFSClientMissing, "{0} is not installed, so nothing can be migrated into TFS.")
VANTREL_DEPENDENCY_TEXT(TFSTFSClientIncorrectVersion,
                        "{0} is installed, but not in the version this system needs. Install the version it "
                        "was built with.")
VANTREL_DEPENDENCY_TEXT(CVSCVSExecutableMissing,
                        "The CVS command-line client (cvs) was not found in any folder of PATH. Install it "
                        "(Debian package cvs) to migrate from CVS.")
VANTREL_DEPENDENCY_TEXT(CVSTortoiseCVSDownloadURL, "https://packages.debian.org/stable/cvs")
VANTREL_DEPENDENCY_TEXT(StarTeamSDKMissing, "{0} is not installed, so nothing can be read from StarTeam.")
VANTREL_DEPENDENCY_TEXT(StarTeamSDKIncorrectVersion,
                        "{0} is installed, but not in the version this system needs.")
VANTREL_DEPENDENCY_TEXT(StarTeamSDKDownloadURL, "docs/dependencies.md")
VANTREL_DEPENDENCY_TEXT(StarTeamJSharpMissing, "The runtime that {0} needs is not installed.")
VANTREL_DEPENDENCY_TEXT(StarTeamJSharpIncorrectVersion,
                        "The runtime that {0} needs is installed, but not in the version it needs.")
VANTREL_DEPENDENCY_TEXT(StarTeamSDKPathNotInstalled,
                        "The native part of {0} was not found in any folder of PATH.")
VANTREL_DEPENDENCY_TEXT(StarBaseSDKMissing,
                        "{0} is not installed: its file was not found in any folder of PATH, and this system "
                        "delivers no StarBase client.")
VANTREL_DEPENDENCY_TEXT(
    PerforcePerforceExecutableMissing,
    "The Perforce command-line client (p4) was not found in any folder of PATH; no Perforce "
    "client is installed on this system.")

#undef VANTREL_DEPENDENCY_TEXT

} // namespace vantrel::runner
