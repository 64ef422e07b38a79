/*
 * Builds a CVS repository by running real cvs commands in order in one sandbox, then rewrites some
 * dates and authors directly in the repository's files. Get hands every caller the same object, so
 * the constructor's work is done once. The steps depend on each other: revision numbers are
 * written out as literals, and the sandbox stays on a branch until it is updated away from it.
 * AddMore later commits from that same sandbox, so what it adds stays there for whoever uses the
 * object next.
 */
#include "EngineModule.h"

#include "platform/core/Files.h"

namespace vantrel::converters::cvs::test {

using vantrel::cvs::testing::CvsProgram;
using vantrel::cvs::testing::RevisionEdit;
using vantrel::cvs::testing::Run;
using vantrel::cvs::testing::WriteFile;

EngineModule& EngineModule::Get() {
    // A function-local static is built at the first call and shared from then on. Commits made
    // through AddMore are therefore seen by later callers in the same program.
    static EngineModule module;
    return module;
}

EngineModule::EngineModule() {
    auto& r = Repository;
    const std::string m = Module;
    const std::string sandbox = r.Folder() + "/scratch/" + m;
    const auto cvs = [&](const std::vector<std::string>& arguments) { return r.Cvs(m, arguments); };
    const auto write = [&](const std::string& name, const std::string& bytes) {
        WriteFile(sandbox + "/" + name, bytes);
    };
    // Naming the files keeps other changed files in the sandbox out of the commit, and the -- ends
    // the options, so a name is not read as one.
    const auto commit = [&](const std::vector<std::string>& files, const std::string& comment) {
        std::vector<std::string> line{"commit", "-m", comment, "--"};
        line.insert(line.end(), files.begin(), files.end());
        cvs(line);
    };
    // This changes a revision that is already in the repository, so it has to follow the commit
    // that creates that revision number.
    const auto edit = [&](const std::string& file, const std::string& revision, const RevisionEdit& change) {
        r.EditRevision(m + "/" + file, revision, change);
    };

    r.Import(m, {{"a.txt", "a1\n"},
                 {"sub/b.c", "int b;\n"},
                 {"gone.txt", "g1\n"},
                 {"lib/v.txt", "vendor one\n"},
                 {"kw.txt", "$Id$\nbody\n$Log$\n"}});
    // A second import of the vendor's files: lib/v.txt still follows the vendor branch.
    const std::string update = r.Folder() + "/vendor-update";
    core::CreateDirectories(update + "/lib");
    WriteFile(update + "/lib/v.txt", "vendor one\nvendor two\n");
    WriteFile(update + "/lib/new.txt", "new from the vendor\n");
    Run({CvsProgram(), "-d", r.Root(), "-q", "import", "-m", "vendor update", m, "vendor", "v2"}, update);
    for (const std::string file : {"a.txt", "sub/b.c", "gone.txt", "lib/v.txt", "kw.txt"}) {
        edit(file, "1.1", {"99.01.02.10.00.00", std::nullopt, std::nullopt});
        edit(file, "1.1.1.1", {"99.01.02.10.00.00", std::nullopt, std::nullopt});
    }
    // With -d, cvs also creates folders the sandbox lacks, and the update brings in what the
    // second import added, such as lib/new.txt.
    cvs({"update", "-d"});

    write("a.txt", "a1\na2\n");
    commit({"a.txt"}, "edit a");
    write("kw.txt", "$Id$\nbody two\n$Log$\n");
    commit({"kw.txt"}, "edit keywords");
    write("pic.bin", std::string("GIF\r\n$Id$\r\n\0\xff", 12));
    // -kb marks the file as binary, so cvs neither expands $Id$ nor converts the CR LF pairs in
    // it.
    cvs({"add", "-kb", "--", "pic.bin"});
    commit({"pic.bin"}, "add picture");
    // REL1 is set before the removal below and so still includes gone.txt.
    cvs({"tag", "REL1"});
    cvs({"remove", "-f", "--", "gone.txt"});
    commit({"gone.txt"}, "remove gone");
    write("a.txt", "a1\na2\na3\n");
    write("sub/b.c", "int b;\nint c;\n");
    commit({"a.txt", "sub/b.c"}, "edit two by bob");
    // The import gave a.txt 1.1 and "edit a" gave 1.2, so this commit made 1.3; for sub/b.c it was
    // the first edit and made 1.2. An extra commit of either file further up would shift these
    // literals.
    edit("a.txt", "1.3", {std::nullopt, "bob", std::nullopt});
    edit("sub/b.c", "1.2", {std::nullopt, "bob", std::nullopt});

    // BR sprouts from the vendor revision 1.1.1.2 of lib/v.txt.
    cvs({"tag", "-b", "BR"});
    // The sandbox now sticks to BR, and commits go there until another update moves it.
    cvs({"update", "-r", "BR"});
    write("a.txt", "a1\na2\na3\nbranch\n");
    commit({"a.txt"}, "branch edit by alice");
    edit("a.txt", "1.3.2.1", {std::nullopt, "alice", std::nullopt});
    write("br-only.txt", "only on the branch\n");
    cvs({"add", "--", "br-only.txt"});
    commit({"br-only.txt"}, "add on branch");
    // The sandbox is on BR here, so BR2 starts from BR's state. As sub/b.c was not changed on BR,
    // both branches of that file sprout from trunk revision 1.2.
    cvs({"tag", "-b", "BR2"});
    cvs({"update", "-r", "BR2"});
    write("sub/b.c", "int b;\nint c;\ninner\n");
    commit({"sub/b.c"}, "inner branch edit");
    cvs({"update", "-r", "BR"});
    // A tag across the trunk and the branch: a.txt at 1.3.2.1, the rest at trunk revisions.
    cvs({"tag", "MIX"});
    // -A clears the sticky branch, so UNUSED sprouts from the trunk and the next commits land
    // there.
    cvs({"update", "-A"});
    cvs({"tag", "-b", "UNUSED"});

    write("gone.txt", "g2\n");
    cvs({"add", "--", "gone.txt"});
    commit({"gone.txt"}, "re-add gone");
    write("late.txt", "late on the trunk\n");
    cvs({"add", "--", "late.txt"});
    commit({"late.txt"}, "add late");
    // Moving to BR takes the trunk's late.txt out of the sandbox, so the same name can be added
    // separately on the branch.
    cvs({"update", "-r", "BR"});
    write("late.txt", "late on the branch\n");
    cvs({"add", "--", "late.txt"});
    commit({"late.txt"}, "late on branch");
    cvs({"update", "-A"});

    write(Latin1Name, "caf\xe9 au lait\n");
    cvs({"add", "--", Latin1Name});
    commit({Latin1Name}, "caf\xe9 ol\xe9");

    write("x.txt", "x\n");
    cvs({"add", "--", "x.txt"});
    commit({"x.txt"}, "same comment");
    // MID holds x.txt but not y.txt, although both commits have the same comment and author.
    cvs({"tag", "MID"});
    write("y.txt", "y\n");
    cvs({"add", "--", "y.txt"});
    commit({"y.txt"}, "same comment");

    Run({CvsProgram(), "-d", r.Root(), "-q", "rtag", "REL2", m}, r.Folder());
    write("a.txt", "a1\na2\na3\na4\n");
    commit({"a.txt"}, "edit a again");
    // rtag put REL2 on a.txt at 1.3, and the commit since then made 1.4. Without -F cvs would
    // refuse to move the existing tag; the other files keep theirs.
    cvs({"tag", "-F", "REL2", "a.txt"});

    // Two commits in one second, and one commit whose files are seconds apart.
    write("s1.txt", "s1\n");
    cvs({"add", "--", "s1.txt"});
    commit({"s1.txt"}, "first of a second");
    write("s2.txt", "s2\n");
    cvs({"add", "--", "s2.txt"});
    commit({"s2.txt"}, "second of a second");
    write("s1.txt", "s1\nmore\n");
    write("s2.txt", "s2\nmore\n");
    commit({"s1.txt", "s2.txt"}, "skewed dates");
    // The dates are set after all commits of these files. The two separate adds share 12:00:00,
    // while the single later commit is spread over 12:00:04 and 12:00:06.
    edit("s1.txt", "1.1", {"2025.06.01.12.00.00", std::nullopt, std::nullopt});
    edit("s2.txt", "1.1", {"2025.06.01.12.00.00", std::nullopt, std::nullopt});
    edit("s1.txt", "1.2", {"2025.06.01.12.00.04", std::nullopt, std::nullopt});
    edit("s2.txt", "1.2", {"2025.06.01.12.00.06", std::nullopt, std::nullopt});
    // A commit dated between the skewed commit's files: cvs at its second already holds s1.txt 1.2.
    write("inside.txt", "inside\n");
    cvs({"add", "--", "inside.txt"});
    commit({"inside.txt"}, "inside a skewed commit");
    edit("inside.txt", "1.1", {"2025.06.01.12.00.05", std::nullopt, std::nullopt});

    // After `commit -r 2.0` cvs starts the folder's new files at 2.1 (AddMore's files too).
    write("twice.txt", "one\n");
    cvs({"add", "--", "twice.txt"});
    commit({"twice.txt"}, "add twice");
    cvs({"remove", "-f", "--", "twice.txt"});
    commit({"twice.txt"}, "remove twice");
    write("twice.txt", "two\n");
    cvs({"add", "--", "twice.txt"});
    cvs({"commit", "-r", "2.0", "-m", "re-add twice as 2.0", "--", "twice.txt"});

    // Branches are kept apart from plain tags, and the tags of the vendor imports are in neither
    // set.
    Tags = {"REL1", "REL2", "MID", "MIX"};
    BranchNames = {"BR", "BR2", "UNUSED"};
    Server = std::make_unique<vantrel::cvs::testing::PserverListener>(r, User, Password);
}

// Each call needs a new suffix, since the file name, the comments and the tag are made from it.
// The line added to a.txt replaces that of the previous call, and the comments come back in commit
// order.
std::vector<std::string> EngineModule::AddMore(const std::string& suffix) {
    auto& r = Repository;
    const std::string sandbox = r.Folder() + "/scratch/" + Module;
    WriteFile(sandbox + "/more-" + suffix + ".txt", "more " + suffix + "\n");
    r.Cvs(Module, {"add", "--", "more-" + suffix + ".txt"});
    const std::string first = "more " + suffix;
    r.Cvs(Module, {"commit", "-m", first, "--", "more-" + suffix + ".txt"});
    WriteFile(sandbox + "/a.txt", "a1\na2\na3\na4\n" + suffix + "\n");
    const std::string second = "edit a for " + suffix;
    r.Cvs(Module, {"commit", "-m", second, "--", "a.txt"});
    r.Cvs(Module, {"tag", "MORE-" + suffix});
    Tags.insert("MORE-" + suffix);
    return {first, second};
}

} // namespace vantrel::converters::cvs::test
