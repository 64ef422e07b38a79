/*
 * Covers the steps between a request and the cvs process: checking operands, building the argument
 * list and building the environment. The checks throw on a bad value and return nothing otherwise.
 * Further rows show how a file extension is cut from a path.
 */
#include "cvsclient/detail/ChildEnvironment.h"
#include "cvsclient/detail/Command.h"
#include "cvsclient/detail/Operands.h"
#include "cvsclient/detail/SandboxPaths.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <map>

namespace vantrel::cvs::detail {
namespace {

// A number needs at least two groups of digits joined by single dots, so "1" and "1..2" fail while
// "1.1" passes. A tag starts with a letter and may go on with digits, dashes and underscores.
// Nothing is trimmed: "1.1 " with its blank is refused.
TEST(OperandTest, RevisionsAreNumbersOrTagNames) {
    struct Row {
        const char* revision;
        bool valid;
    } rows[] = {
        {"1.1", true},   {"1.2.2.1", true}, {"10.33", true},  {"REL_1-0", true},
        {"HEAD", true},  {"1", false},      {"1.", false},    {".1", false},
        {"1..2", false}, {"", false},       {"-r1.1", false}, {"1.1 ", false},
        {"_tag", false}, {"9tag", false},   {"tag$", false},  {"a/b", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.revision);
        if (row.valid)
            EXPECT_NO_THROW(CheckRevision(row.revision));
        else
            EXPECT_THROW(CheckRevision(row.revision), core::Error);
    }
}

// A leading dash is allowed, because operands are placed after "--" on the command line. Refused
// are absolute paths, ".." segments, empty segments as in "a//b", a trailing slash and control
// characters.
TEST(OperandTest, PathsStayInsideTheRepository) {
    struct Row {
        const char* path;
        bool valid;
    } rows[] = {
        {"mod", true}, {"mod/sub/file.c", true}, {"-x", true},        {"sp ace.txt", true}, {"mod/-rf", true},
        {"", false},   {"/etc/passwd", false},   {"../other", false}, {"a/../b", false},    {"a//b", false},
        {"a/", false}, {"line\nbreak", false},   {"nul\x01", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        if (row.valid)
            EXPECT_NO_THROW(CheckRepositoryPath(row.path, "path"));
        else
            EXPECT_THROW(CheckRepositoryPath(row.path, "path"), core::Error);
    }
}

// The mode is given without its -k prefix. Three letters as in "kvl" pass, five do not, and
// blanks, dashes and digits are refused, so a mode cannot bring a second option along.
TEST(OperandTest, KeywordModesAreShortLetters) {
    for (const char* mode : {"", "b", "kv", "kvl", "o"})
        EXPECT_NO_THROW(CheckKeywordMode(mode)) << mode;
    for (const char* mode : {"kvlxx", "b -r", "-b", "k1"})
        EXPECT_THROW(CheckKeywordMode(mode), core::Error) << mode;
}

TEST(CommandLineTest, OperandsFollowTheEndOfOptions) {
    CommandLine line{Command::Update, {"-C", "-kb", "-r", "1.2"}, {"-x"}, true};
    EXPECT_EQ(BuildArguments("/usr/bin/cvs", ":local:/r", line),
              (std::vector<std::string>{"/usr/bin/cvs", "-f", "-d", ":local:/r", "-q", "update", "-C", "-kb",
                                        "-r", "1.2", "--", "-x"}));
    // With the last field false there is no -q, and without operands there is no "--" either.
    CommandLine login{Command::Login, {}, {}, false};
    EXPECT_EQ(BuildArguments("/usr/bin/cvs", ":pserver:a@h:/r", login),
              (std::vector<std::string>{"/usr/bin/cvs", "-f", "-d", ":pserver:a@h:/r", "login"}));
    CommandLine listing{Command::LS, {"-e"}, {"mod/sp ace"}, true};
    // Index 5 is the command name, after the program, -f, -d, the root and -q. Listing is sent as
    // rls, which reads the repository and not a sandbox.
    EXPECT_EQ(BuildArguments("/c", ":local:/r", listing)[5], "rls");
    // Words with blanks or quotes are quoted for a shell. A quote inside a word closes the
    // quoting, adds an escaped quote and opens it again.
    EXPECT_EQ(DescribeArguments({"/c", "mod/sp ace", "it's"}), "/c 'mod/sp ace' 'it'\\''s'");
}

TEST(ChildEnvironmentTest, IsBuiltFromAFewKeptVariables) {
    std::map<std::string, std::string> caller{
        {"HOME", "/home/u"},      {"PATH", "/usr/bin:/bin"},      {"CVSROOT", ":pserver:x@evil:/r"},
        {"CVS_RSH", "/tmp/evil"}, {"LANG", "de_DE.UTF-8"},        {"LC_MESSAGES", "de_DE"},
        {"CVSREAD", "1"},         {"CVS_CLIENT_LOG", "/tmp/log"}, {"SSH_ASKPASS", "/tmp/evil"},
        {"DISPLAY", ":0"},        {"SSH_AUTH_SOCK", "/a"}};
    // Takes the place of getenv and, like it, returns null for a variable that is not set. The
    // pointers stay valid because the map is not changed while they are in use.
    auto lookup = [&](const char* name) -> const char* {
        auto it = caller.find(name);
        return it == caller.end() ? nullptr : it->second.c_str();
    };
    ChildEnvironmentSettings settings;
    settings.PassFile = "/home/u/.config/vantrel/cvs/passfile";
    auto environment = BuildChildEnvironment(settings, lookup);
    // The whole map is compared, so one extra variable from the caller fails the test. HOME and
    // PATH are carried over, while the fixed LC_ALL and TZ keep messages and times independent of
    // the caller's settings.
    EXPECT_EQ(environment, (std::map<std::string, std::string>{{"HOME", "/home/u"},
                                                               {"PATH", "/usr/bin:/bin"},
                                                               {"LC_ALL", "C"},
                                                               {"TZ", "UTC"},
                                                               {"CVS_PASSFILE", settings.PassFile}}));

    // Turning on Ext adds the ssh variables. Their values come from the settings, so the caller's
    // own CVS_RSH and SSH_ASKPASS do not get through.
    settings.Ext = true;
    settings.SshProgram = "/usr/bin/ssh";
    settings.AskpassProgram = "/opt/v/bin/vantrel-cvs-askpass";
    settings.AskpassSocket = "/tmp/vantrel-askpass-1/s";
    environment = BuildChildEnvironment(settings, lookup);
    EXPECT_EQ(environment["CVS_RSH"], "/usr/bin/ssh");
    EXPECT_EQ(environment["SSH_ASKPASS"], settings.AskpassProgram);
    // This value makes ssh call the askpass program even with no display set and a terminal at
    // hand.
    EXPECT_EQ(environment["SSH_ASKPASS_REQUIRE"], "force");
    EXPECT_EQ(environment[AskpassSocketVariable], settings.AskpassSocket);
    // Uses count because operator[] would insert the missing key.
    EXPECT_EQ(environment.count("DISPLAY"), 0u);
}

// The last dot of the last segment decides: "x.tar.gz" gives ".gz", and the dot in "dir.d/file"
// belongs to a folder and is ignored. A name that starts with its only dot is all extension, while
// a dot at the very end gives none.
TEST(SandboxPathTest, ExtensionsAreTakenFromTheLastSegment) {
    struct Row {
        const char* path;
        const char* extension;
    } rows[] = {{"a/b.GIF", ".GIF"}, {"x.tar.gz", ".gz"}, {".cvsignore", ".cvsignore"},
                {"README", ""},      {"file.", ""},       {"dir.d/file", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(FileExtension(row.path), row.extension) << row.path;
}

} // namespace
} // namespace vantrel::cvs::detail
