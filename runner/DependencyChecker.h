#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::runner {

// A shared library as the checks require it: its name ("libvantrel_tfs") and, when a version
// is required, the version of its soname ("libx.so.11"). Without a version the name alone is
// the identity.
struct LibraryIdentity {
    std::string Name;
    std::string Version;
};

// Tells whether the client software the system needs is installed: the TFS client for every
// use, and per converter plug-in its source system's client. It reports through its results and
// messages (DependencyErrors) and never throws for a missing component.
//
// Linux forms: library checks are dlopen probes, first of the versioned soname and then of the
// unversioned one (which tells "another version" from "missing"); executables are found only in
// the absolute folders of PATH, as regular files the user may execute, never in the current
// folder. Plug-ins are recognised by the converter id they export (VANTREL_EXPORT_CONVERTER_ID),
// not by their file name.
class DependencyChecker {
public:
    // Where the checker looks; the defaults are the process's PATH and the folders the system's
    // libraries and plug-ins lie in.
    struct Environment {
        std::optional<std::string> SearchPath;   // PATH; nullopt = not set
        std::vector<std::string> LibraryFolders; // empty = the platform loader's own search
        std::vector<std::string> PluginFolders;
    };

    DependencyChecker();
    explicit DependencyChecker(Environment environment);

    // The identities and file names the checks require.
    LibraryIdentity TfsClient{"libvantrel_tfs", ""};
    LibraryIdentity StarTeamSdk{"libvantrel_starteam", ""};
    std::string CvsExecutable = "cvs";
    std::string StarBaseSdkFile = "starbase-sdk";
    std::string PerforceClientFile = "p4";

    static constexpr const char* TfsClientLabel = "The TFS client library";
    static constexpr const char* StarTeamLabel = "The StarTeam SDK";
    static constexpr const char* StarBaseLabel = "The StarBase SDK";

    // The converter ids the plug-ins export.
    static constexpr const char* CvsConverter = "CVS";
    static constexpr const char* StarTeamConverter = "StarTeam";
    static constexpr const char* StarBaseConverter = "StarBase";
    static constexpr const char* PerforceConverter = "Perforce";
    static constexpr const char* SubversionConverter = "Subversion";
    static constexpr const char* TfsConverter = "TFS";

    // The TFS client check; on success the message is empty.
    bool CheckDependencies(std::string& message) const;
    // The TFS client check, then the check of the plug-in in that file (an absolute path, or a
    // file name looked for in the plug-in folders). A file that is no plug-in with a converter
    // id fails with an empty message; downloadAddress is set only where a check hands one out.
    bool CheckConverterDependencies(const std::string& converterFile, std::string& message,
                                    std::optional<std::string>& downloadAddress) const;
    // The same for a converter known by its id (a session checking its own plug-in). Ids compare
    // exactly.
    bool CheckConverterDependenciesById(const std::string& converterId, std::string& message,
                                        std::optional<std::string>& downloadAddress) const;

    // Finds a file in the absolute folders of the search path (entries split at ':'; empty and
    // relative entries are skipped; an entry that cannot be tested is traced and skipped). The
    // full path is empty when nothing was found: a client that was not found is never started
    // by its bare name.
    static bool FindExecutable(const std::string& fileName, std::string& fullPath);
    static bool FindExecutable(const std::string& fileName, const std::optional<std::string>& searchPath,
                               std::string& fullPath);

    // Whether the library loads at its full identity (or by name alone).
    bool ProbeLibrary(const LibraryIdentity& library, bool fullIdentity) const;
    // The converter id a plug-in file exports, or nothing.
    std::optional<std::string> ConverterIdOf(const std::string& converterFile) const;

    const Environment& Where() const { return m_environment; }

private:
    bool CheckTfsClient(std::string& message) const;
    bool CheckCvs(std::string& message, std::optional<std::string>& address) const;
    bool CheckStarTeam(std::string& message, std::optional<std::string>& address) const;
    bool CheckStarBase(std::string& message) const;
    bool CheckPerforce(std::string& message) const;

    Environment m_environment;
};

// The entry a converter plug-in exports so that the checker knows which converter it is.
inline constexpr const char* ConverterIdEntryName = "VantrelConverterId";

} // namespace vantrel::runner

// In a plug-in's Plugin.cpp: VANTREL_EXPORT_CONVERTER_ID("CVS")
#define VANTREL_EXPORT_CONVERTER_ID(id)                                                                      \
    extern "C" __attribute__((visibility("default"))) const char* VantrelConverterId() {                     \
        return id;                                                                                           \
    }
