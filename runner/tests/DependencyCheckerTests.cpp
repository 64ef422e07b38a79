/*
 * Checks how the runner looks for client programs, client libraries and converter plug-ins, using
 * throwaway folders filled with tiny scripts and copied libraries in place of real installations.
 * The fixture tests describe such a machine in an Environment, build a checker on it and compare
 * the returned flag with the exact message and download address. Output arguments are often filled
 * with "stale" beforehand, so a path that forgets to overwrite them fails. The last test alone
 * uses the default environment and so depends on the machine it runs on.
 */
#include "runner/DependencyChecker.h"
#include "runner/DependencyErrors.h"

#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace vantrel::runner {
namespace {

// A small real library to stand for a client library in a fake library folder.
const char* SomeLibrary() {
    // The candidates are tried in order and the first that exists wins. stat follows symbolic
    // links, so a link whose target is gone does not count. The result points to a string literal
    // and stays valid; it is null when no candidate exists, which the caller must handle.
    for (const char* path : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                             "/lib64/libz.so.1", "/usr/lib/libz.so.1"}) {
        struct stat info {};
        if (::stat(path, &info) == 0) {
            return path;
        }
    }
    return nullptr;
}

class DependencyCheckerTest : public ::testing::Test {
protected:
    // Creates the folder below the fixture's temporary one and returns its full path, ready to be
    // joined into a search path.
    std::string Folder(const std::string& name) {
        const std::string path = m_folder.Path() + "/" + name;
        core::CreateDirectories(path);
        return path;
    }
    // The stream is a temporary that closes at the end of its statement, so the script is complete
    // before its mode changes. chmod sets the mode regardless of the umask; 0644 gives a file that
    // exists but cannot be executed.
    static void Program(const std::string& path, mode_t mode = 0755) {
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        ::chmod(path.c_str(), mode);
    }
    // Google Test builds a new fixture object for each test, so folders of the same name in two
    // tests never meet.
    core::TemporaryFolder m_folder;
};

TEST_F(DependencyCheckerTest, FindExecutableSearchesOnlyAbsoluteFoldersForAnExecutableFile) {
    const std::string none = Folder("none");
    const std::string plain = Folder("plain");
    Program(plain + "/cvs", 0644);
    const std::string folder = Folder("folder");
    // A folder normally carries execute bits too, so a lookup that tests only for execute
    // permission would wrongly accept this one.
    core::CreateDirectories(folder + "/cvs");
    const std::string good = Folder("good");
    Program(good + "/cvs");
    const std::string later = Folder("later");
    Program(later + "/cvs");

    struct Case {
        const char* Name;
        // No value stands for a search path that is not set at all, which differs from one that is
        // set but holds no usable entry.
        std::optional<std::string> Path;
        std::string Expected; // "" = not found
    };
    // In the first case the lookup passes a folder without cvs, a cvs of mode 0644 and a folder
    // called cvs, then stops at good/cvs before it reaches later/cvs.
    const Case cases[] = {
        {"the first executable file wins", none + ":" + plain + ":" + folder + ":" + good + ":" + later,
         good + "/cvs"},
        {"a file without execute rights or a folder of that name is no client",
         none + ":" + plain + ":" + folder, ""},
        {"empty and relative entries are skipped, never the current folder", ":.:good:" + none, ""},
        {"a trailing separator in an entry is fine", good + "/", good + "/cvs"},
        {"no search path finds nothing", std::nullopt, ""},
    };
    // The current folder holds a cvs too: it must never be found.
    const auto previous = std::filesystem::current_path();
    // From here "." and "good" both lead to an executable cvs, so the relative entries would
    // succeed if they were followed. The current folder belongs to the whole process and must be
    // restored before the temporary folder goes away; the checks in between are EXPECTs, so a
    // failed one still reaches that line.
    std::filesystem::current_path(m_folder.Path());
    Program(m_folder.Path() + "/cvs");
    for (const auto& c : cases) {
        std::string found = "stale";
        EXPECT_EQ(DependencyChecker::FindExecutable("cvs", c.Path, found), !c.Expected.empty()) << c.Name;
        EXPECT_EQ(found, c.Expected) << c.Name << ": a client not found is never named by its bare name";
    }
    std::filesystem::current_path(previous);
}

TEST_F(DependencyCheckerTest, TheTfsClientIsPresentAbsentOrInAnotherVersion) {
    const char* library = SomeLibrary();
    if (library == nullptr) {
        GTEST_SKIP() << "no library to copy as a client";
    }
    const std::string present = Folder("present");
    // Every copy has the same content, so only the file name can decide between the cases. Name
    // and version "11" are joined to libfakeclient.so.11.
    std::filesystem::copy_file(library, present + "/libfakeclient.so.11");
    const std::string other = Folder("other");
    // Neither the unversioned name nor version 10 satisfies a checker that wants 11, but their
    // presence turns "missing" into "incorrect version".
    std::filesystem::copy_file(library, other + "/libfakeclient.so");
    std::filesystem::copy_file(library, other + "/libfakeclient.so.10");
    const std::string absent = Folder("absent");

    struct Case {
        const char* Name;
        std::string LibraryFolder;
        bool Expected;
        std::string Message;
    };
    const std::string label = DependencyChecker::TfsClientLabel;
    const Case cases[] = {
        {"the required version loads", present, true, ""},
        {"only another version: the incorrect-version message", other, false,
         core::ReplaceAll(DependencyErrors::TFSTFSClientIncorrectVersion(), "{0}", label)},
        {"nothing there: the missing message", absent, false,
         core::ReplaceAll(DependencyErrors::TFSTFSClientMissing(), "{0}", label)},
    };
    for (const auto& c : cases) {
        DependencyChecker::Environment environment;
        environment.LibraryFolders = {c.LibraryFolder};
        environment.SearchPath = "";
        DependencyChecker checker(environment);
        checker.TfsClient = {"libfakeclient.so", "11"};
        std::string message = "stale";
        EXPECT_EQ(checker.CheckDependencies(message), c.Expected) << c.Name;
        EXPECT_EQ(message, c.Message) << c.Name;
        // Every converter fails the same way when the TFS client does.
        std::optional<std::string> address;
        // Subversion has no client of its own to look for, so this result comes from the TFS check
        // alone. A failure there offers no download address.
        EXPECT_EQ(
            checker.CheckConverterDependenciesById(DependencyChecker::SubversionConverter, message, address),
            c.Expected)
            << c.Name;
        EXPECT_EQ(message, c.Message) << c.Name;
        EXPECT_FALSE(address) << c.Name;
    }
}

TEST_F(DependencyCheckerTest, ConvertersAreCheckedByTheirIdAgainstAFakePath) {
    const std::string withCvs = Folder("with-cvs");
    Program(withCvs + "/cvs");
    const std::string withStarBase = Folder("with-starbase");
    Program(withStarBase + "/starbase-sdk");
    const std::string withP4 = Folder("with-p4");
    Program(withP4 + "/p4");
    const std::string empty = Folder("empty");

    struct Case {
        const char* Name;
        const char* Converter;
        std::string SearchPath;
        bool Expected;
        std::string Message;
        // Set only where a download address is offered; of the failures below, only the missing
        // CVS client has one.
        std::optional<std::string> Address;
    };
    // Several failing cases search the folder that holds cvs, so a client of another system must
    // not count. For the id "cvs" the program is there, which leaves the spelling of the id as the
    // reason to fail.
    const Case cases[] = {
        {"CVS with cvs on the path", "CVS", withCvs, true, "", std::nullopt},
        {"CVS without cvs: message and download address", "CVS", empty, false,
         DependencyErrors::CVSCVSExecutableMissing(), DependencyErrors::CVSTortoiseCVSDownloadURL()},
        {"StarBase found on the path", "StarBase", withStarBase, true, "", std::nullopt},
        {"StarBase missing: no address", "StarBase", withCvs, false,
         core::ReplaceAll(DependencyErrors::StarBaseSDKMissing(), "{0}", DependencyChecker::StarBaseLabel),
         std::nullopt},
        {"Perforce with its client on the path", "Perforce", withP4, true, "", std::nullopt},
        {"Perforce without its client: not installed", "Perforce", withCvs, false,
         DependencyErrors::PerforcePerforceExecutableMissing(), std::nullopt},
        {"Subversion needs nothing more", "Subversion", empty, true, "", std::nullopt},
        {"TFS needs nothing more", "TFS", empty, true, "", std::nullopt},
        {"an unknown converter fails silently", "Git", withCvs, false, "", std::nullopt},
        {"ids compare exactly", "cvs", withCvs, false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        DependencyChecker::Environment environment;
        environment.SearchPath = c.SearchPath;
        DependencyChecker checker(environment);
        checker.TfsClient = {"libz.so", ""}; // any library that loads stands for the client here
        // Both outputs start with a value that no case expects, so they must be overwritten on
        // success, on a missing client and on an unknown id alike.
        std::string message = "stale";
        std::optional<std::string> address = "stale";
        EXPECT_EQ(checker.CheckConverterDependenciesById(c.Converter, message, address), c.Expected)
            << c.Name;
        EXPECT_EQ(message, c.Message) << c.Name;
        EXPECT_EQ(address, c.Address) << c.Name;
    }
}

TEST_F(DependencyCheckerTest, PlugInsAreRecognisedByTheIdTheyExportNotByTheirName) {
    const std::string plugins = Folder("plugins");
    // The copy's name says nothing of its converter, so the id CVS can only come from the library
    // itself.
    std::filesystem::copy_file(VANTREL_TEST_CONVERTER, plugins + "/renamed.so");
    // The reverse case: a converter's file name on a text file that cannot be loaded, so no id is
    // found.
    std::ofstream(plugins + "/libvantrel_converter_cvs.so") << "not a library";
    const std::string withCvs = Folder("with-cvs");
    Program(withCvs + "/cvs");

    DependencyChecker::Environment environment;
    environment.SearchPath = withCvs;
    environment.PluginFolders = {plugins};
    DependencyChecker checker(environment);
    checker.TfsClient = {"libz.so", ""};
    // A bare name is looked up in the plug-in folders and a full path is used as given; a relative
    // path with a folder in it is refused even though the file exists below the temporary folder.
    EXPECT_EQ(checker.ConverterIdOf("renamed.so"), "CVS");
    EXPECT_EQ(checker.ConverterIdOf(plugins + "/renamed.so"), "CVS");
    EXPECT_FALSE(checker.ConverterIdOf("libvantrel_converter_cvs.so"));
    EXPECT_FALSE(checker.ConverterIdOf("plugins/renamed.so")) << "a relative path is not looked up";

    std::string message;
    std::optional<std::string> address;
    EXPECT_TRUE(checker.CheckConverterDependencies("renamed.so", message, address));
    // A plug-in without a readable id fails without a message, so a caller has to act on the
    // returned flag and not on the text.
    EXPECT_FALSE(checker.CheckConverterDependencies("libvantrel_converter_cvs.so", message, address));
    EXPECT_EQ(message, "");
    EXPECT_FALSE(checker.CheckConverterDependencies("", message, address));
    EXPECT_EQ(message, "");
}

TEST(DependencyCheckerDefaults, TheProcessEnvironmentFindsThisSystemsTfsClient) {
    // Nothing is faked here: the test passes only where the TFS client library can be loaded, and
    // otherwise prints the checker's message.
    DependencyChecker checker;
    std::string message;
    EXPECT_TRUE(checker.CheckDependencies(message)) << message;
}

} // namespace
} // namespace vantrel::runner
