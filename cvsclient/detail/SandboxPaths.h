#pragma once

#include <string>

namespace vantrel::cvs::detail {

// The working directory as commands use it: it must be set and absolute (throws core::Error).
std::string CheckWorkingDirectory(const std::string& folder);

// The extension of the last segment with its dot, as the endpoint's owners key binary files:
// "a/b.GIF" gives ".GIF", ".cvsignore" gives ".cvsignore", "README" and "file." give "".
std::string FileExtension(const std::string& path);

// Empty when `local` is a regular file and its folder's CVS/Entries names `revision` for it (a
// revision number exactly, a tag as the sticky tag); otherwise what is wrong, for the error text.
std::string CheckFetchedFile(const std::string& local, const std::string& revision);

// The askpass helper: $VANTREL_CVS_ASKPASS, else vantrel-cvs-askpass in the bin folder beside the
// folder of this library.
std::string DefaultAskpassProgram();

} // namespace vantrel::cvs::detail
