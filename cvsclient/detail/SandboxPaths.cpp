#include "cvsclient/detail/SandboxPaths.h"

#include "cvsclient/detail/Entries.h"
#include "cvsclient/detail/Operands.h"
#include "platform/core/Error.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace vantrel::cvs::detail {

std::string CheckWorkingDirectory(const std::string& folder) {
    if (folder.empty())
        throw core::Error("The CVS working directory is not set");
    if (folder.front() != '/')
        throw core::Error("The CVS working directory \"" + folder + "\" is not an absolute path");
    for (unsigned char c : folder)
        if (c < 0x20)
            throw core::Error("The CVS working directory \"" + folder + "\" holds control characters");
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

std::string FileExtension(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return {};
    return name.substr(dot);
}

std::string CheckFetchedFile(const std::string& local, const std::string& revision) {
    struct stat info {};
    if (::lstat(local.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "cvs reported success but left no file at \"" + local + "\"" +
               (revision.empty() ? std::string() : " (revision " + revision + ")");
    auto slash = local.find_last_of('/');
    std::string folder = local.substr(0, slash);
    std::string name = local.substr(slash + 1);
    auto entry = FindEntry(folder, name);
    if (!entry || entry->Revision.empty() || entry->Revision.front() == '-')
        return "The sandbox does not record \"" + local + "\" after the update";
    if (revision.empty())
        return {};
    if (IsRevisionNumber(revision) ? entry->Revision != revision : entry->Sticky != "T" + revision)
        return "The sandbox holds revision " + entry->Revision + " of \"" + local + "\", not " + revision;
    return {};
}

std::string DefaultAskpassProgram() {
    if (const char* configured = std::getenv("VANTREL_CVS_ASKPASS"); configured && *configured == '/')
        return configured;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&DefaultAskpassProgram), &info) == 0 || !info.dli_fname)
        return {};
    std::string library = info.dli_fname;
    auto slash = library.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return library.substr(0, slash) + "/../bin/vantrel-cvs-askpass";
}

} // namespace vantrel::cvs::detail
