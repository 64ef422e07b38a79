// End to end as far as the plug-in reaches today: the endpoint prepares the sandbox and fetches
// the log of a real module, the parser and the commit-id consolidation build the changesets, and
// replaying them in order with contents fetched by PerformDownload gives, at every changeset, the
// trunk that `cvs checkout -D` gives at its date, and for every tag what `cvs checkout -r` gives.
// Over a :local: root and over a pserver.

#include "ModuleFixture.h"
#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSProvider.h"
#include "platform/core/Files.h"
#include "platform/core/ScriptedUserPrompt.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace vantrel::converters::cvs {
namespace {

using test::ModuleFixture;
using Tree = std::map<std::string, std::string>; // module path -> bytes

// Every file below `folder` but cvs's own CVS folders.
void ReadTree(const std::string& folder, const std::string& prefix, Tree& tree) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    while (dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "CVS")
            continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        ::lstat(path.c_str(), &info);
        if (S_ISDIR(info.st_mode))
            ReadTree(path, prefix + name + "/", tree);
        else
            tree[prefix + name] = core::ReadFile(path);
    }
    ::closedir(directory);
}

// Every file's revision from the CVS/Entries files below `folder`.
void ReadEntries(const std::string& folder, const std::string& prefix,
                 std::map<std::string, std::string>& revisions) {
    const std::string entries = folder + "/CVS/Entries";
    struct stat info {};
    if (::stat(entries.c_str(), &info) != 0)
        return;
    for (const std::string& line : core::Split(core::ReadFile(entries), '\n')) {
        auto fields = core::Split(line, '/');
        if (line.starts_with("D/") && fields.size() > 1 && !fields[1].empty())
            ReadEntries(folder + "/" + fields[1], prefix + fields[1] + "/", revisions);
        else if (line.starts_with("/") && fields.size() > 2)
            revisions[prefix + fields[1]] = fields[2];
    }
}

class EndToEnd {
public:
    EndToEnd(const std::string& root, bool pserver) : m_root(root) {
        m_provider.SetCVSRoot(root);
        m_provider.SetModule(ModuleFixture::Module);
        m_provider.SetWorkingDirectory(m_folder.Path() + "/work");
        m_provider.Client().SetPasswordFile(m_folder.Path() + "/passfile");
        if (pserver) {
            auto prompt = std::make_shared<core::ScriptedUserPrompt>();
            prompt->PushCredentials(core::Credentials{ModuleFixture::User, ModuleFixture::Password, false});
            m_provider.Client().SetPrompt(prompt);
        }
    }

    // `cvs checkout` of the module with the given options, as a tree.
    Tree Checkout(const std::vector<std::string>& options,
                  std::map<std::string, std::string>* revisions = nullptr) {
        const std::string folder = m_folder.Path() + "/co-" + std::to_string(++m_checkouts);
        core::CreateDirectories(folder);
        std::vector<std::string> line{vantrel::cvs::testing::CvsProgram(),    "-f", "-d",
                                      ModuleFixture::Get().Repository.Root(), "-q", "checkout"};
        line.insert(line.end(), options.begin(), options.end());
        line.push_back(ModuleFixture::Module);
        vantrel::cvs::testing::Run(line, folder);
        Tree tree;
        ReadTree(folder + "/" + ModuleFixture::Module, "", tree);
        if (revisions)
            ReadEntries(folder + "/" + ModuleFixture::Module, "", *revisions);
        return tree;
    }

    std::string Download(const CVSHistoryItem& item) {
        CVSMigrationItem migrationItem(m_provider, item.Name(), item.Revision(), "", false);
        migrationItem.SetLineEndings(item.LineEndings);
        const std::string path = m_folder.Path() + "/download";
        ::unlink(path.c_str());
        EXPECT_TRUE(m_provider.PerformDownload(path, item.Name(), item.Revision(), &migrationItem))
            << item.ToString() << ": " << m_provider.Client().StderrText();
        return core::ReadFile(path);
    }

    void Run() {
        const ModuleFixture& fixture = ModuleFixture::Get();
        const std::string log = m_folder.Path() + "/cvs.log";
        ASSERT_TRUE(m_provider.FetchLog(log, "", "", false));
        CVSAnalysisProvider store;
        store.UseCommitIdForConsolidation = true;
        store.ParseLogFile(log);
        store.Consolidate();
        const auto& changesets = store.ConsolidatedChangesets;
        ASSERT_GT(changesets.size(), 10u);

        // The earliest file date (in seconds) of each changeset and every one after it: a commit's
        // files can lie seconds apart, and its changeset takes the latest of them.
        std::vector<std::int64_t> earliestAfter(changesets.size());
        for (std::size_t i = changesets.size(); i-- > 0;) {
            std::int64_t earliest = changesets[i]->Date().ToUnixSeconds();
            for (const auto& file : changesets[i]->ReadOnlyFiles())
                earliest = std::min(earliest, file->Date().ToUnixSeconds());
            earliestAfter[i] =
                i + 1 < changesets.size() ? std::min(earliest, earliestAfter[i + 1]) : earliest;
        }
        Tree trunk;
        std::set<std::string> commentsSeen;
        for (std::size_t i = 0; i < changesets.size(); ++i) {
            const auto& changeset = changesets[i];
            EXPECT_TRUE(fixture.Authors.count(changeset->Author())) << changeset->Author();
            EXPECT_TRUE(fixture.Comments.count(changeset->Comment())) << changeset->Comment();
            // Each commit is one changeset (an import: one on the trunk, one on the vendor branch).
            EXPECT_TRUE(
                commentsSeen.insert(changeset->Comment() + "\n" + changeset->ReadOnlyFiles()[0]->Branch())
                    .second)
                << changeset->Comment();
            if (changeset->Comment() == "edit keywords by bob")
                EXPECT_EQ(changeset->Author(), "bob");
            const std::string branch = changeset->ReadOnlyFiles()[0]->Branch();
            for (const auto& file : changeset->ReadOnlyFiles()) {
                EXPECT_EQ(file->Branch(), branch) << "one branch per changeset: " << file->ToString();
                if (!branch.empty())
                    continue;
                const std::string path = file->Name().substr(1);
                if (file->IsDead())
                    trunk.erase(path);
                else
                    trunk[path] = Download(*file);
            }
            if (!branch.empty())
                continue;
            // cvs at this second must not yet hold a file of a later changeset.
            if (i + 1 < changesets.size() && earliestAfter[i + 1] <= changeset->Date().ToUnixSeconds())
                continue;
            const std::string date = changeset->Date().ToIsoString().substr(0, 19);
            const Tree expected = Checkout({"-D", date.substr(0, 10) + " " + date.substr(11) + " +0000"});
            EXPECT_EQ(trunk, expected)
                << "trunk after " << changeset->ChangesetIdentifier() << " (" << changeset->Comment() << ")";
        }
        EXPECT_TRUE(commentsSeen.count("branch edit\nBR"));
        EXPECT_EQ(trunk.at("kw.txt").find("$Id$"), std::string::npos)
            << "keywords expanded as cvs checkout does";
        EXPECT_EQ(trunk.at("pic.bin"), std::string("GIF\r\n$Id$\r\n\0\xff", 12));

        ASSERT_EQ(store.Tags.count("REL1") + store.Tags.count("REL2"), 2u);
        for (const auto& [name, tag] : store.Tags) {
            if (name == "start")
                continue; // the vendor tag of the import
            std::map<std::string, std::string> revisions;
            const Tree expected = Checkout({"-r", name}, &revisions);
            std::map<std::string, std::string> tagged;
            Tree fetched;
            for (const auto& item : tag->Revisions) {
                if (item->IsDead())
                    continue;
                tagged[item->Name().substr(1)] = item->Revision();
                fetched[item->Name().substr(1)] = Download(*item);
            }
            EXPECT_EQ(tagged, revisions) << name;
            EXPECT_EQ(fetched, expected) << name;
        }
        EXPECT_EQ(store.Tags.at("REL2")->Revisions.size(), 5u);
    }

    CVSProvider& Provider() { return m_provider; }

private:
    core::TemporaryFolder m_folder;
    std::string m_root;
    CVSProvider m_provider;
    int m_checkouts = 0;
};

TEST(EndToEndTest, ReplayedChangesetsGiveTheTrunkAtEveryDateAndEveryTagOverBothRoots) {
    ModuleFixture& fixture = ModuleFixture::Get();
    {
        SCOPED_TRACE(":local:");
        EndToEnd run(":local:" + fixture.Repository.Root(), false);
        run.Run();
    }
    {
        SCOPED_TRACE("pserver");
        EndToEnd run(fixture.Server->RootFor(ModuleFixture::User), true);
        run.Run();
    }
}

} // namespace
} // namespace vantrel::converters::cvs
