/*
 * Checks file operations on a real file system: writing, copying, joining paths, making names,
 * creating folders and removing trees. Each test that touches the disk works inside a
 * TemporaryFolder, which carries a marker file and deletes itself at the end of its scope. That
 * marker is also what guarded removal looks for before it deletes anything, so the removal tests
 * mark their own folders first. Many tests check the state left behind as well as the result:
 * folder listings, inodes, modes, and files outside the tree that must survive.
 */
#include "platform/core/Files.h"

#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

namespace fs = std::filesystem;

// Lists files, folders and links alike, so a leftover temporary file shows up. The names are
// sorted because directory_iterator promises no order. In a TemporaryFolder the result includes
// the marker file.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
// links, so for a link this is the target's mode. If stat fails, the test is marked as failed and
// the result is 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// ---- atomic write -------------------------------------------------------------------------

TEST(WriteFileAtomicallyTest, WritesReplacesAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/settings.xml";
    WriteFileAtomically(path, "first");
    EXPECT_EQ(ReadFile(path), "first");
    // The length is given because the content holds a zero byte.
    std::string binary("a\0b\xff", 4);
    WriteFileAtomically(path, binary);
    EXPECT_EQ(ReadFile(path), binary);
    WriteFileAtomically(path, "");
    EXPECT_EQ(ReadFile(path), "");
    WriteFileAtomically(path, "unflushed", 0644, FileDurability::Unflushed);
    EXPECT_EQ(ReadFile(path), "unflushed");
    WriteFileAtomically(path, "content flushed", 0644, FileDurability::ContentFlushed);
    EXPECT_EQ(ReadFile(path), "content flushed");
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{FolderMarkerName, "settings.xml"}));
}

TEST(WriteFileAtomicallyTest, ModeIsHonouredWhateverTheUmask) {
    TemporaryFolder folder;
    // The umask belongs to the whole process, so it is saved here and restored before the checks.
    // Under 077 a plain create with 0664 would give 0600, so finding 0664 later shows that the
    // mode was set apart from the create.
    const mode_t saved = ::umask(077);
    WriteFileAtomically(folder.Path() + "/shared", "x", 0664);
    ::umask(022);
    WriteFileAtomically(folder.Path() + "/private", "x", 0600);
    WriteFileAtomically(folder.Path() + "/replaced", "x", 0644);
    // The new mode wins: the replaced file does not keep its earlier 0644.
    WriteFileAtomically(folder.Path() + "/replaced", "y", 0600);
    ::umask(saved);
    EXPECT_EQ(ModeOf(folder.Path() + "/shared"), 0664u);
    EXPECT_EQ(ModeOf(folder.Path() + "/private"), 0600u);
    EXPECT_EQ(ModeOf(folder.Path() + "/replaced"), 0600u);
}

TEST(WriteFileAtomicallyTest, AFailedWriteKeepsTheOldFileWholeAndCleansUp) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/history.db";
    const std::string old(10'000, 'o');
    WriteFileAtomically(path, old);

    // A file-size limit makes the write fail half-way, as a full disk would.
    struct rlimit savedLimit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
    struct rlimit small = savedLimit;
    // Only the soft limit is lowered. Lowering the hard one could not be undone without
    // privileges.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can report.
    auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept in a flag so that the limit and the signal action are restored before it
    // is checked.
    bool threw = false;
    try {
        WriteFileAtomically(path, std::string(100'000, 'n'));
    } catch (const Error& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &savedLimit);
    ::signal(SIGXFSZ, savedSignal);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{FolderMarkerName, "history.db"}));
}

TEST(WriteFileAtomicallyTest, ErrorsNameThePath) {
    TemporaryFolder folder;
    const std::string missing = folder.Path() + "/no-such-folder/file";
    EXPECT_THROW(WriteFileAtomically(missing, "x"), Error);
    try {
        ReadFile(missing);
        FAIL() << "read a missing file";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    // Replacing a folder fails and leaves the folder and no temporary file.
    ::mkdir((folder.Path() + "/taken").c_str(), 0755);
    // A file cannot be renamed over a folder, so this fails at the last step, when the temporary
    // content is already written.
    EXPECT_THROW(WriteFileAtomically(folder.Path() + "/taken", "x"), Error);
    EXPECT_TRUE(fs::is_directory(folder.Path() + "/taken"));
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{FolderMarkerName, "taken"}));
}

// ---- safe join ----------------------------------------------------------------------------

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    // lstat looks at a link itself, not at its target. A path that cannot be examined gives 0.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(WriteFileInPlaceTest, RewritesTheSameFileAndNeverGoesThroughALink) {
    TemporaryFolder folder;
    const auto path = folder.Path() + "/work.txt";
    WriteFileInPlace(path, "a longer first version");
    const auto inode = InodeOf(path);
    ::chmod(path.c_str(), 0444); // a checked-in workspace file
    // Without root rights even the owner cannot open a 0444 file for writing, so the mode has to
    // change before the content does. The inode check below shows that the file was not replaced
    // instead.
    WriteFileInPlace(path, "second", 0644);
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(InodeOf(path), inode); // no temporary file, no new inode
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(Entries(folder.Path()).size(), 2u); // the file and the folder marker

    // A second name of the file keeps what it held.
    const auto second = folder.Path() + "/second.txt";
    // Both names now share one inode, and writing into it would change what both show. The next
    // write must therefore give path an inode of its own and leave the old one to the second name.
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    WriteFileInPlace(path, "third");
    EXPECT_EQ(ReadFile(path), "third");
    EXPECT_EQ(ReadFile(second), "second");

    const auto outside = folder.Path() + "/outside.txt";
    WriteFileInPlace(outside, "keep");
    const auto link = folder.Path() + "/link.txt";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    // The link leads to an ordinary writable file, so only a check for the link itself can refuse
    // this.
    EXPECT_THROW(WriteFileInPlace(link, "through"), PathError);
    EXPECT_EQ(ReadFile(outside), "keep");
}

TEST(CopyFileInBlocksTest, CopiesLargeFilesAtomicallyOrInPlaceAndOnlyRegularFiles) {
    TemporaryFolder folder;
    // The size is 196,625 bytes, three blocks of 65,536 and 17 more, so a copy in blocks of that
    // size must also handle a short last one.
    std::string large(3 * 65536 + 17, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        // The pattern repeats every 251 bytes, and 65,536 is not a multiple of 251. Each
        // 65,536-byte block therefore starts at a different point of the pattern, and a repeated
        // or swapped one shows up in the comparison.
        large[i] = static_cast<char>(i * 31 % 251);
    }
    const auto source = folder.Path() + "/source.bin";
    WriteFileAtomically(source, large);
    const auto atomic = folder.Path() + "/atomic.bin";
    WriteFileAtomically(atomic, "old");
    const auto before = InodeOf(atomic);
    CopyFileInBlocks(source, atomic, false, 0600, FileDurability::ContentFlushed);
    EXPECT_EQ(ReadFile(atomic), large);
    EXPECT_NE(InodeOf(atomic), before); // renamed into place
    const auto inPlace = folder.Path() + "/in-place.bin";
    WriteFileAtomically(inPlace, "old");
    const auto kept = InodeOf(inPlace);
    // With true the existing file is rewritten and keeps its inode; with false, as above, a new
    // file takes its place.
    CopyFileInBlocks(source, inPlace, true);
    EXPECT_EQ(ReadFile(inPlace), large);
    EXPECT_EQ(InodeOf(inPlace), kept);
    for (const auto& name : Entries(folder.Path())) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }

    const auto link = folder.Path() + "/link.bin";
    ASSERT_EQ(::symlink(source.c_str(), link.c_str()), 0);
    // The source is refused for being a link, although it leads to a regular file. The folder
    // below is refused as well, and neither failure may leave a destination file.
    EXPECT_THROW(CopyFileInBlocks(link, folder.Path() + "/copy.bin", false), Error);
    EXPECT_THROW(CopyFileInBlocks(folder.Path(), folder.Path() + "/copy.bin", true), Error);
    EXPECT_FALSE(fs::exists(folder.Path() + "/copy.bin"));
}

TEST(SafeJoinTest, StaysUnderTheBase) {
    struct Case {
        const char* Name;
        const char* Relative;
        const char* Expected;
    };
    // The relative path is treated as text under the base, so a leading separator does not make it
    // absolute. Only whole segments of one or two dots are special: "..." and "a..b" are ordinary
    // names.
    const Case cases[] = {
        {"plain path", "a/b.txt", "/base/a/b.txt"},
        {"leading separators stripped", "///etc/passwd", "/base/etc/passwd"},
        {"dot segments dropped", "./a/./b", "/base/a/b"},
        {"doubled separators collapse", "a//b/", "/base/a/b"},
        {"dots inside a name are a name", "a..b/...", "/base/a..b/..."},
        {"empty relative is the base", "", "/base"},
        {"only separators is the base", "//", "/base"},
        {"backslash is an ordinary byte", "..\\x", "/base/..\\x"},
    };
    for (const auto& c : cases) {
        // A separator at the end of the base must not change the result or appear twice.
        EXPECT_EQ(SafeJoin("/base", c.Relative), c.Expected) << c.Name;
        EXPECT_EQ(SafeJoin("/base/", c.Relative), c.Expected) << c.Name << " (base with trailing /)";
    }
    // A root base already ends in a separator, and the result must not start with two. A relative
    // base stays relative.
    EXPECT_EQ(SafeJoin("/", "/etc"), "/etc");
    EXPECT_EQ(SafeJoin("work", "a"), "work/a");
}

TEST(SafeJoinTest, RefusesWhatCouldLeaveTheBase) {
    struct Case {
        const char* Name;
        std::string Relative;
    };
    // Any ".." segment is refused, even in "a/b/../c", which would stay inside as text; if b were
    // a link, the system would resolve it to somewhere else. System calls stop reading a path at a
    // NUL byte, so what was checked and what was opened could differ. The explicit lengths keep
    // those bytes in the test data.
    const Case cases[] = {
        {"parent alone", ".."},
        {"parent first", "../etc/passwd"},
        {"parent after leading separator", "/../x"},
        {"parent in the middle", "a/../../b"},
        {"parent that would stay inside", "a/b/../c"},
        {"parent at the end", "a/.."},
        {"parent after dot", "./.."},
        {"NUL byte", std::string("a\0b", 3)},
        {"NUL byte hiding a parent", std::string("a\0/../..", 8)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(SafeJoin("/base", c.Relative), PathError) << c.Name;
    }
    EXPECT_THROW(SafeJoin("", "a"), PathError);
}

// ---- file-safe names ----------------------------------------------------------------------

TEST(FileSafeNameTest, EscapesEverythingOutsideTheSafeSet) {
    struct Case {
        const char* Name;
        std::string Id;
        const char* Expected;
    };
    // Escaping works byte by byte, so a two-byte UTF-8 character gives two escapes. A dot is
    // escaped only at the start, which is enough to turn ".." into "%2E.". The percent sign is
    // escaped too, or an id that already contains an escape could match the name of another id.
    const Case cases[] = {
        {"safe bytes stay", "Session_01-a.b", "Session_01-a.b"},
        {"separator escaped", "a/b", "a%2Fb"},
        {"leading dot escaped", ".hidden", "%2Ehidden"},
        {"dot-dot cannot name the parent", "..", "%2E."},
        {"escape character escaped", "50%", "50%25"},
        {"space and colon", "a b:c", "a%20b%3Ac"},
        {"NUL byte", std::string("a\0b", 3), "a%00b"},
        {"UTF-8 bytes", "\xC3\xA9", "%C3%A9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSafeName(c.Id), c.Expected) << c.Name;
    }
    EXPECT_THROW(FileSafeName(""), PathError);
}

TEST(FileSafeNameTest, DifferentIdsGiveDifferentNames) {
    // Pairs a careless escape would merge.
    const std::vector<std::string> ids = {"a/b", "a%2Fb", "a_b", "a-b", "a.b",   ".ab", "%2Eab",
                                          "ab",  "A/B",   "a b", "a+b", "a%20b", "~",   "%7E"};
    std::set<std::string> names;
    for (const auto& id : ids) {
        const std::string name = FileSafeName(id);
        EXPECT_EQ(name.find('/'), std::string::npos) << id;
        EXPECT_NE(name.front(), '.') << id;
        names.insert(name);
    }
    // The set drops duplicates, so equal sizes mean that no two ids share a name. For example,
    // "a/b" becomes "a%2Fb", while the id "a%2Fb" becomes "a%252Fb".
    EXPECT_EQ(names.size(), ids.size());
}

TEST(FileSafeNameTest, LongIdsStayUsableAndDistinct) {
    const std::string a(400, 'x');
    const std::string b = a + "y";
    // Each slash takes three characters when escaped, so this id of 300 bytes would grow to 900.
    const std::string slashes(300, '/');
    for (const auto& id : {a, b, slashes}) {
        const std::string name = FileSafeName(id);
        // File systems commonly allow 255 bytes in a name. A limit of 200 leaves room for an
        // extension such as the one added below.
        EXPECT_LE(name.size(), 200u);
        EXPECT_NE(name.find('~'), std::string::npos);
        EXPECT_EQ(name.find('/'), std::string::npos);
        // The name can really be created.
        TemporaryFolder folder;
        WriteFileAtomically(folder.Path() + "/" + name + ".xml", "x");
    }
    // The two ids differ only in their 401st byte. Cutting alone would merge them, so the
    // shortened name must also depend on the part cut off.
    EXPECT_NE(FileSafeName(a), FileSafeName(b));
    // A shortened name never cuts an escape in half.
    const std::string name = FileSafeName(slashes);
    // The part before the tilde consists of "%2F" escapes only, so a length that three does not
    // divide would mean a broken one.
    const std::string head = name.substr(0, name.find('~'));
    EXPECT_EQ(head.size() % 3, 0u) << name;
}

// ---- folders ------------------------------------------------------------------------------

TEST(CreateDirectoriesTest, CreatesMissingLevelsAndAcceptsExisting) {
    TemporaryFolder folder;
    // The doubled and the trailing separator must not count as levels of their own.
    const std::string deep = folder.Path() + "/a/b//c/";
    CreateDirectories(deep);
    EXPECT_TRUE(fs::is_directory(folder.Path() + "/a/b/c"));
    EXPECT_NO_THROW(CreateDirectories(deep));
    WriteFileAtomically(folder.Path() + "/file", "x");
    // A file in the place of a level is an error, not something to replace.
    EXPECT_THROW(CreateDirectories(folder.Path() + "/file/sub"), Error);
}

TEST(CreateDirectoriesTest, FoldersBelowABaseNeverGoThroughALink) {
    TemporaryFolder folder;
    TemporaryFolder outside;
    const std::string base = folder.Path() + "/work";
    CreateDirectories(base);
    // Whatever the umask lets through, a folder is never more open than 0755.
    const mode_t saved = ::umask(0);
    CreateFoldersBelow(base, "a//b/./c");
    CreateDirectories(base + "/plain/sub");
    ::umask(saved);
    EXPECT_TRUE(fs::is_directory(base + "/a/b/c"));
    EXPECT_EQ(ModeOf(base + "/a/b"), 0755u);
    EXPECT_EQ(ModeOf(base + "/plain/sub"), 0755u);
    // The link leads to a real folder, so an ordinary recursive create would pass through it and
    // make "deeper" on the other side. The last check of the test looks for that.
    ASSERT_EQ(::symlink(outside.Path().c_str(), (base + "/a/link").c_str()), 0);
    WriteFileAtomically(base + "/a/file", "x");
    struct Case {
        const char* Relative;
        bool Path; // PathError rather than a plain Error
    };
    for (const Case& c : {Case{"a/link", true}, Case{"a/link/deeper", true}, Case{"a/file/sub", true},
                          Case{"../escape", true}}) {
        try {
            CreateFoldersBelow(base, c.Relative);
            ADD_FAILURE() << c.Relative << " was created";
        } catch (const PathError&) {
            EXPECT_TRUE(c.Path) << c.Relative;
        } catch (const Error&) {
            EXPECT_FALSE(c.Path) << c.Relative;
        }
    }
    EXPECT_FALSE(fs::exists(outside.Path() + "/deeper"));
}

TEST(TemporaryFolderTest, IsMarkedPrivateAndRemovedWithItsContent) {
    // Declared outside the scope so that the path can still be checked once the folder object is
    // gone.
    std::string path;
    {
        TemporaryFolder folder;
        path = folder.Path();
        EXPECT_TRUE(IsFolderOurs(path));
        EXPECT_EQ(ModeOf(path), 0700u);
        CreateDirectories(path + "/x/y");
        WriteFileAtomically(path + "/x/y/z", "content");
        // Ownership moves with the object. Here moved is destroyed first and removes the tree,
        // after which the emptied folder must have nothing left to do.
        TemporaryFolder moved(std::move(folder));
        EXPECT_EQ(moved.Path(), path);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TemporaryFolderTest, HonoursAGivenParent) {
    TemporaryFolder parent;
    std::string path;
    {
        TemporaryFolder child(parent.Path(), "session-");
        path = child.Path();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(path.rfind(parent.Path() + "/session-", 0), 0u) << path;
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(parent.Path()));
}

// ---- guarded removal ----------------------------------------------------------------------

TEST(RemoveTreeGuardedTest, RefusesWhatItDidNotCreate) {
    TemporaryFolder folder;
    const std::string unmarked = folder.Path() + "/unmarked";
    CreateDirectories(unmarked + "/inner");
    WriteFileAtomically(unmarked + "/keep", "keep");

    const std::string file = folder.Path() + "/file";
    WriteFileAtomically(file, "x");
    const std::string marked = folder.Path() + "/marked";
    CreateDirectories(marked);
    MarkFolderAsOurs(marked);
    const std::string link = folder.Path() + "/link-to-marked";
    ASSERT_EQ(::symlink(marked.c_str(), link.c_str()), 0);

    struct Case {
        const char* Name;
        std::string Path;
    };
    // The two dot paths lead to folders that do carry the marker: "/." to marked itself and "/.."
    // to the TemporaryFolder around it. Looking for the marker alone would accept them, so the
    // spelling of the path has to be checked as well. The same goes for the link, whose target is
    // marked.
    const Case cases[] = {
        {"empty path", ""},
        {"root", "/"},
        {"root spelled oddly", "//"},
        {"unmarked folder", unmarked},
        {"a file", file},
        {"a link to a marked folder", link},
        {"a dot path", marked + "/."},
        {"a dot-dot path", marked + "/.."},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(RemoveTreeGuarded(c.Path), PathError) << c.Name;
        EXPECT_THROW(RemoveTreeContents(c.Path), PathError) << c.Name;
    }
    // A refusal must come before the first deletion, so everything is still in place after all the
    // attempts.
    EXPECT_EQ(ReadFile(unmarked + "/keep"), "keep");
    EXPECT_TRUE(fs::is_directory(unmarked + "/inner"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(IsFolderOurs(marked));
}

TEST(RemoveTreeGuardedTest, RefusesTheHomeFolderEvenWhenMarked) {
    TemporaryFolder folder;
    const std::string home = folder.Path() + "/home";
    CreateDirectories(home);
    MarkFolderAsOurs(home);
    const char* savedHome = std::getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved = savedHome != nullptr ? savedHome : "";
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_THROW(RemoveTreeGuarded(home), PathError);
    // The trailing separator still names the home folder, so comparing the two paths as plain text
    // would miss it.
    EXPECT_THROW(RemoveTreeGuarded(home + "/"), PathError);
    if (savedHome != nullptr) {
        ::setenv("HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    EXPECT_TRUE(fs::is_directory(home));
}

TEST(RemoveTreeGuardedTest, NeverFollowsALinkOutOfTheTree) {
    TemporaryFolder outside;
    CreateDirectories(outside.Path() + "/precious");
    WriteFileAtomically(outside.Path() + "/precious/data", "survives");
    WriteFileAtomically(outside.Path() + "/file", "survives too");

    TemporaryFolder tree;
    const std::string root = tree.Path() + "/work";
    CreateDirectories(root + "/sub");
    MarkFolderAsOurs(root);
    // The links cover a folder, a file, the root and a target that does not exist. Removal has to
    // delete each link as an entry of its own and never enter or touch what it leads to.
    ASSERT_EQ(::symlink((outside.Path() + "/precious").c_str(), (root + "/sub/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((outside.Path() + "/file").c_str(), (root + "/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("/", (root + "/to-root").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (root + "/dangling").c_str()), 0);

    RemoveTreeGuarded(root);
    // symlink_status does not follow links, so even a dangling link left under this name would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_EQ(ReadFile(outside.Path() + "/precious/data"), "survives");
    EXPECT_EQ(ReadFile(outside.Path() + "/file"), "survives too");
}

TEST(RemoveTreeGuardedTest, EmptiesReadOnlyFolders) {
    TemporaryFolder tree;
    const std::string root = tree.Path() + "/work";
    CreateDirectories(root + "/locked/deeper");
    MarkFolderAsOurs(root);
    WriteFileAtomically(root + "/locked/file", "x");
    WriteFileAtomically(root + "/locked/deeper/file", "x");
    // Without root rights, a folder with mode 0 cannot be listed and one with 0500 cannot lose
    // entries. Removal must therefore open up each folder on its way down before it can empty it.
    ASSERT_EQ(::chmod((root + "/locked/deeper").c_str(), 0), 0);
    ASSERT_EQ(::chmod((root + "/locked").c_str(), 0500), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0500), 0);

    RemoveTreeGuarded(root);
    EXPECT_FALSE(fs::exists(root));
}

TEST(RemoveTreeGuardedTest, RemovesATreeDeeperThanPathMax) {
    TemporaryFolder tree;
    const std::string root = tree.Path() + "/deep";
    CreateDirectories(root);
    MarkFolderAsOurs(root);
    // Built through descriptors, since the full path is too long for any path call.
    const std::string name(200, 'd');
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::size_t depth = 0;
    // Each level adds 201 bytes to the path. With PATH_MAX at 4096 the loop runs until 8192 is
    // reached, which takes 41 levels and gives 8241 bytes.
    for (; depth * (name.size() + 1) < 2 * PATH_MAX; ++depth) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        int file = ::openat(fd, "file", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        // The child is opened relative to its parent before the parent is closed, so the test
        // never holds more than two folders open, however deep it goes.
        int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(child, 0);
        fd = child;
    }
    ::close(fd);
    // Confirms that the tree is really too deep for a single path; otherwise the removal below
    // would prove nothing.
    ASSERT_GT(depth * (name.size() + 1), static_cast<std::size_t>(PATH_MAX));

    RemoveTreeGuarded(root);
    EXPECT_FALSE(fs::exists(root));
}

TEST(RemoveTreeGuardedTest, RemovesWideFoldersWithFilesAndFoldersMixed) {
    TemporaryFolder tree;
    const std::string root = tree.Path() + "/wide";
    CreateDirectories(root);
    MarkFolderAsOurs(root);
    for (int i = 0; i < 300; ++i) {
        const std::string name = root + "/entry" + std::to_string(i);
        // The 300 entries come to 43 folders, 24 FIFOs and 233 files. Multiples of both 7 and 11,
        // such as 77, become folders because that test comes first.
        if (i % 7 == 0) {
            CreateDirectories(name + "/inner");
            WriteFileAtomically(name + "/inner/file", "x");
        } else if (i % 11 == 0) {
            // Opening a FIFO for reading normally blocks until a writer appears, so removal has to
            // unlink it without opening it.
            ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        } else {
            WriteFileAtomically(name, "x");
        }
    }
    RemoveTreeGuarded(root);
    EXPECT_FALSE(fs::exists(root));
}

TEST(RemoveTreeGuardedTest, ContentsGoTheMarkedFolderStays) {
    TemporaryFolder folder;
    CreateDirectories(folder.Path() + "/a/b");
    WriteFileAtomically(folder.Path() + "/a/b/c", "x");
    WriteFileAtomically(folder.Path() + "/d", "x");
    RemoveTreeContents(folder.Path());
    // The marker has to stay, because without it the folder would no longer count as ours and a
    // later guarded removal would refuse it.
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{FolderMarkerName}));
    EXPECT_TRUE(IsFolderOurs(folder.Path()));
}

TEST(RemoveTreeGuardedTest, AMissingPathIsAlreadyRemoved) {
    TemporaryFolder folder;
    // A path that does not exist is no error, unlike an existing folder without the marker. In the
    // second case even the parent folders are missing.
    EXPECT_NO_THROW(RemoveTreeGuarded(folder.Path() + "/never-created"));
    EXPECT_NO_THROW(RemoveTreeGuarded(folder.Path() + "/no/such/path"));
}

} // namespace
} // namespace vantrel::core
