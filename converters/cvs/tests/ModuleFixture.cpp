/*
 * Builds, once per process, a small CVS repository by running cvs commands step by step, and
 * collects the commit comments and authors a reader of its history should find. The steps share
 * one sandbox, so each depends on the files, sticky tags and revision numbers left by those before
 * it.
 */
#include "ModuleFixture.h"

namespace vantrel::converters::cvs::test {

using vantrel::cvs::testing::RevisionEdit;
using vantrel::cvs::testing::WriteFile;

ModuleFixture& ModuleFixture::Get() {
    static ModuleFixture fixture;
    return fixture;
}

ModuleFixture::ModuleFixture() {
    auto& r = Repository;
    const std::string sandbox = r.Folder() + "/scratch/" + Module;
    r.Import(Module, {{"a.txt", "a1\n"}, {"sub/b.c", "int b;\n"}, {"gone.txt", "g1\n"}});
    Comments = {"Initial revision", "initial import"};
    // Commits made directly through r.Cvs bypass this helper and must insert their comment
    // themselves.
    auto commit = [&](const std::string& name, const std::string& bytes, const std::string& comment,
                      bool add = false) {
        r.Commit(Module, name, bytes, comment, add);
        Comments.insert(comment);
    };
    commit("a.txt", "a1\na2\n", "edit a");
    commit("kw.txt", "$Id$\nbody\n$Log$\n", "add keywords", true);
    WriteFile(sandbox + "/pic.bin", std::string("GIF\r\n$Id$\r\n\0\xff", 12));
    // -kb stops cvs from expanding $Id$ or converting line endings.
    r.Cvs(Module, {"add", "-kb", "--", "pic.bin"});
    r.Cvs(Module, {"commit", "-m", "add picture", "--", "pic.bin"});
    Comments.insert("add picture");
    r.Tag(Module, "REL1");
    r.Cvs(Module, {"remove", "-f", "--", "gone.txt"});
    r.Cvs(Module, {"commit", "-m", "remove gone", "--", "gone.txt"});
    Comments.insert("remove gone");
    WriteFile(sandbox + "/a.txt", "a1\na2\na3\n");
    WriteFile(sandbox + "/sub/b.c", "int b;\nint c;\n");
    r.Cvs(Module, {"commit", "-m", "edit two", "--", "a.txt", "sub/b.c"});
    Comments.insert("edit two");

    r.Tag(Module, "BR", true);
    r.Cvs(Module, {"update", "-r", "BR"});
    commit("a.txt", "a1\na2\na3\nbranch\n", "branch edit");
    commit("br-only.txt", "only on the branch\n", "add on branch", true);
    // Consolidation drops the file name from cvs's automatic comment, so such revisions of files join.
    Comments.insert("file was initially added on branch BR.");
    // Clears the sticky BR tag; without it the commits below would land on the branch instead of
    // the trunk.
    r.Cvs(Module, {"update", "-A"});

    WriteFile(sandbox + "/gone.txt", "g2\n");
    r.Cvs(Module, {"add", "--", "gone.txt"});
    r.Cvs(Module, {"commit", "-m", "re-add gone", "--", "gone.txt"});
    Comments.insert("re-add gone");
    commit("kw.txt", "$Id$\nbody two\n$Log$\n", "edit keywords by bob");
    // Adding kw.txt made 1.1 and the commit above made 1.2, so another earlier commit to it would
    // shift this number.
    r.EditRevision(std::string(Module) + "/kw.txt", "1.2", RevisionEdit{std::nullopt, "bob", std::nullopt});
    vantrel::cvs::testing::Run(
        {vantrel::cvs::testing::CvsProgram(), "-d", r.Root(), "-q", "rtag", "REL2", Module}, r.Folder());
    commit("a.txt", "a1\na2\na3\na4\n", "edit a again");
    // rtag put REL2 on a.txt at 1.3; -F moves it to the new 1.4, while the other files keep
    // theirs.
    r.Cvs(Module, {"tag", "-F", "REL2", "a.txt"});
    Authors = {"root", "bob"};
    Server = std::make_unique<vantrel::cvs::testing::PserverListener>(r, User, Password);
}

} // namespace vantrel::converters::cvs::test
