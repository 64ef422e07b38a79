/*
 * Tests whether client software is usable by loading libraries and looking for executable files,
 * and turns the outcome into a bool, a message and, for some converters, a download address. The
 * converter checks run the TFS client check first, which also clears the message, and then choose
 * the further check by converter id. For a plug-in file, that id is first asked from the plug-in
 * itself. The folders searched come from one Environment fixed at construction, so a later change
 * of PATH does not reach these checks.
 */
#include "runner/DependencyChecker.h"

#include "runner/DependencyErrors.h"

#include "platform/core/Text.h"
#include "platform/core/Trace.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::runner {

namespace {

std::string Format(const std::string& pattern, const std::string& argument) {
    return core::ReplaceAll(pattern, "{0}", argument);
}

// The folder this library was loaded from: the system's libraries and plug-ins lie there.
std::string OwnLibraryFolder() {
    // dladdr names the loaded object that contains this very function, so the answer follows the
    // installed library and not the current folder or the caller.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnLibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::string path = info.dli_fname;
    const auto slash = path.find_last_of('/');
    // "/opt/v/lib/librunner.so" gives "/opt/v/lib". A relative path or one without a slash gives
    // an empty string, which callers take as "unknown". The npos test must stay first: it keeps
    // front() from running on an empty path.
    return slash == std::string::npos || path.front() != '/' ? std::string() : path.substr(0, slash);
}

// Keeps the order of the list and drops empty and relative entries, so "/a::b:/c" yields "/a" and
// "/c". A variable that is not set arrives as null and yields no folders.
std::vector<std::string> AbsoluteEntries(const char* list) {
    std::vector<std::string> folders;
    if (list == nullptr) {
        return folders;
    }
    for (const auto& entry : core::Split(list, ':')) {
        if (!entry.empty() && entry.front() == '/') {
            folders.push_back(entry);
        }
    }
    return folders;
}

// An unset PATH leaves SearchPath without a value, and then no executable is found. An unknown own
// folder leaves LibraryFolders empty, which makes ProbeLibrary use the platform loader's search
// instead.
DependencyChecker::Environment ProcessEnvironment() {
    DependencyChecker::Environment environment;
    if (const char* path = std::getenv("PATH")) {
        environment.SearchPath = path;
    }
    const std::string own = OwnLibraryFolder();
    if (!own.empty()) {
        environment.LibraryFolders.push_back(own);
    }
    // The folders of the variable come before the own folder. The order counts, because
    // ConverterIdOf takes the first plug-in that answers, so a plug-in in a listed folder wins
    // over one of the same file name lying beside this library.
    environment.PluginFolders = AbsoluteEntries(std::getenv("VANTREL_PLUGIN_PATH"));
    if (!own.empty()) {
        environment.PluginFolders.push_back(own);
    }
    return environment;
}

// A library name as given, cut before a ".so" suffix that follows its first character.
std::string BaseName(const std::string& name) {
    // Lower case serves only to find the suffix; the name is cut from the original spelling.
    // "libx.so.11" and "libx.SO" both become "libx", while "libx" stays as it is.
    const std::string lower = core::ToLowerAscii(name);
    const auto at = lower.rfind(".so");
    return at != std::string::npos && at > 0 ? name.substr(0, at) : name;
}

// dlopen and close again; a library that loads is there. RTLD_LOCAL keeps its symbols out of
// the process's namespace.
bool Loads(const std::string& file) {
    // Opening runs the library's initialisers, and RTLD_LAZY puts off binding functions until they
    // are called. A file that exists but lacks a library it depends on fails here and counts as
    // not there.
    void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

} // namespace

DependencyChecker::DependencyChecker() : m_environment(ProcessEnvironment()) {}

DependencyChecker::DependencyChecker(Environment environment) : m_environment(std::move(environment)) {}

// With name "libx" and version "11", the full identity asks for "libx.so.11" and the name alone
// for "libx.so". Without a version both forms ask for the same file, so a caller that tries one
// after the other gets the same answer to both.
bool DependencyChecker::ProbeLibrary(const LibraryIdentity& library, bool fullIdentity) const {
    const std::string base = BaseName(library.Name);
    // A name with a slash would make dlopen take it as a path and lead out of the configured
    // folders, so it is refused.
    if (base.empty() || base.find('/') != std::string::npos) {
        return false;
    }
    const std::string soname =
        fullIdentity && !library.Version.empty() ? base + ".so." + library.Version : base + ".so";
    if (m_environment.LibraryFolders.empty()) {
        // Without a slash in the name, dlopen searches the platform's own library paths. Once
        // folders are configured, only those are tried and this search is not used as a fallback.
        return Loads(soname);
    }
    for (const auto& folder : m_environment.LibraryFolders) {
        if (!folder.empty() && folder.front() == '/' && Loads(folder + "/" + soname)) {
            return true;
        }
    }
    return false;
}

bool DependencyChecker::FindExecutable(const std::string& fileName, std::string& fullPath) {
    const char* path = std::getenv("PATH");
    return FindExecutable(fileName, path ? std::optional<std::string>(path) : std::nullopt, fullPath);
}

bool DependencyChecker::FindExecutable(const std::string& fileName,
                                       const std::optional<std::string>& searchPath, std::string& fullPath) {
    fullPath.clear();
    if (fileName.empty() || fileName.find('/') != std::string::npos || !searchPath) {
        return false;
    }
    for (const auto& entry : core::Split(*searchPath, ':')) {
        // The current folder is never searched, also not through an empty or relative entry.
        if (entry.empty() || entry.front() != '/') {
            continue;
        }
        // "/usr/bin" and "/usr/bin/" both lead to "/usr/bin/cvs".
        const std::string candidate = (entry.back() == '/' ? entry : entry + "/") + fileName;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0) {
            // A missing file or folder is the normal case on a search path and stays silent. Other
            // errors, such as a folder that may not be entered, are traced because the client
            // might lie there unseen.
            if (errno != ENOENT && errno != ENOTDIR) {
                core::TraceWarning("Cannot look for " + fileName + " in the search-path folder " + entry +
                                   ": " + std::strerror(errno));
            }
            continue;
        }
        // The file type is tested too, since a directory of that name can also pass the X_OK test.
        // A hit that fails either test does not end the search; a later folder may still supply
        // the client.
        if (S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            fullPath = candidate;
            return true;
        }
    }
    return false;
}

// A name with a slash is taken as one absolute path and is never looked for in the plug-in
// folders. The first candidate that exports the entry decides, even if it returns null, which
// becomes an empty id that matches no converter.
std::optional<std::string> DependencyChecker::ConverterIdOf(const std::string& converterFile) const {
    std::vector<std::string> candidates;
    if (converterFile.find('/') != std::string::npos) {
        if (converterFile.front() != '/') {
            return std::nullopt;
        }
        candidates.push_back(converterFile);
    } else {
        for (const auto& folder : m_environment.PluginFolders) {
            if (!folder.empty() && folder.front() == '/') {
                candidates.push_back(folder + "/" + converterFile);
            }
        }
    }
    for (const auto& candidate : candidates) {
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // A plug-in stays loaded once opened, as the framework keeps its plug-ins: one that
        // registered anything must not be unloaded under it.
        void* handle = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr) {
            core::TraceVerbose("Cannot open the plug-in " + candidate + ": " + ::dlerror());
            continue;
        }
        using Entry = const char* (*)();
        // The symbol is called as a function without arguments that returns a C string, the
        // signature VANTREL_EXPORT_CONVERTER_ID defines. Both sides must change together, as dlsym
        // checks no types.
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, ConverterIdEntryName));
        if (entry == nullptr) {
            ::dlclose(handle);
            continue;
        }
        const char* id = entry();
        return std::string(id ? id : "");
    }
    return std::nullopt;
}

bool DependencyChecker::CheckTfsClient(std::string& message) const {
    message.clear();
    if (ProbeLibrary(TfsClient, true)) {
        return true;
    }
    // The second probe runs only after the full identity failed and serves only to choose the
    // text.
    message = Format(ProbeLibrary(TfsClient, false) ? DependencyErrors::TFSTFSClientIncorrectVersion()
                                                    : DependencyErrors::TFSTFSClientMissing(),
                     TfsClientLabel);
    return false;
}

bool DependencyChecker::CheckDependencies(std::string& message) const {
    return CheckTfsClient(message);
}

bool DependencyChecker::CheckConverterDependencies(const std::string& converterFile, std::string& message,
                                                   std::optional<std::string>& downloadAddress) const {
    downloadAddress.reset();
    if (!CheckTfsClient(message)) {
        return false;
    }
    if (converterFile.empty()) {
        return false;
    }
    const auto id = ConverterIdOf(converterFile);
    if (!id) {
        return false;
    }
    return CheckConverterDependenciesById(*id, message, downloadAddress);
}

// When reached through CheckConverterDependencies, the TFS client is probed a second time; this
// entry must check it itself because it is also called directly.
bool DependencyChecker::CheckConverterDependenciesById(const std::string& converterId, std::string& message,
                                                       std::optional<std::string>& downloadAddress) const {
    downloadAddress.reset();
    if (!CheckTfsClient(message)) {
        return false;
    }
    if (converterId == CvsConverter) {
        return CheckCvs(message, downloadAddress);
    }
    if (converterId == StarTeamConverter) {
        return CheckStarTeam(message, downloadAddress);
    }
    if (converterId == StarBaseConverter) {
        return CheckStarBase(message);
    }
    if (converterId == PerforceConverter) {
        return CheckPerforce(message);
    }
    // Subversion and TFS need nothing beyond the TFS client. An unknown id fails, and its message
    // is empty because the TFS check has cleared it.
    return converterId == SubversionConverter || converterId == TfsConverter;
}

bool DependencyChecker::CheckCvs(std::string& message, std::optional<std::string>& address) const {
    std::string path;
    if (FindExecutable(CvsExecutable, m_environment.SearchPath, path)) {
        return true;
    }
    // This text has no "{0}", so it is used without Format.
    message = DependencyErrors::CVSCVSExecutableMissing();
    address = DependencyErrors::CVSTortoiseCVSDownloadURL();
    return false;
}

bool DependencyChecker::CheckStarTeam(std::string& message, std::optional<std::string>& address) const {
    // The SDK here is one library; the second library, its runtime and its native file of other
    // platforms have no counterpart to check.
    if (ProbeLibrary(StarTeamSdk, true)) {
        return true;
    }
    message = Format(ProbeLibrary(StarTeamSdk, false) ? DependencyErrors::StarTeamSDKIncorrectVersion()
                                                      : DependencyErrors::StarTeamSDKMissing(),
                     StarTeamLabel);
    address = DependencyErrors::StarTeamSDKDownloadURL();
    return false;
}

// This SDK is looked for as an executable file on the search path, not loaded as a library. No
// address is handed out, so the caller's downloadAddress stays reset.
bool DependencyChecker::CheckStarBase(std::string& message) const {
    std::string path;
    if (FindExecutable(StarBaseSdkFile, m_environment.SearchPath, path)) {
        return true;
    }
    message = Format(DependencyErrors::StarBaseSDKMissing(), StarBaseLabel);
    return false;
}

// No Perforce client exists here: without one on PATH the converter could not run, so the check
// says so instead of passing.
bool DependencyChecker::CheckPerforce(std::string& message) const {
    std::string path;
    if (FindExecutable(PerforceClientFile, m_environment.SearchPath, path)) {
        return true;
    }
    message = DependencyErrors::PerforcePerforceExecutableMissing();
    return false;
}

} // namespace vantrel::runner
