// A CVS module migrated end to end through vantrel-run into a TFS collection: at every target
// changeset the tree under each mapping equals `cvs checkout -D` at its date, owners are the
// mapped authors and comments the cvs messages. Over a :local: root and over a pserver.

#include "CheckoutSeconds.h"
#include "CvsMigrationTestSupport.h"
#include "EngineModule.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace vantrel::converters::cvs {
namespace {

using test::CvsMigration;
using test::CvsSessionOptions;
using test::EngineModule;

constexpr const char* TrunkTarget = "$/Sample/trunk";

CvsSessionOptions TrunkOptions(const std::string& root) {
    CvsSessionOptions options;
    options.Root = root;
    options.Module = EngineModule::Module;
    options.Settings = {{"UseCommitIdForConsolidation", "true"},
                        {"LogFileEncoding", "ISO-8859-1"},
                        {"ClientOutputEncoding", "CP28591"}};
    options.Users = {{"root", "CORP\\root"}, {"bob", "CORP\\bob"}, {"alice", "CORP\\alice"}};
    return options;
}

// Each difference between the trunk at every migrated changeset and `cvs checkout -D` at its
// date (where a checkout at its second can show it), and of owners and comments.
std::vector<std::string> CompareTrunk(const CvsMigration& migration) {
    std::vector<std::string> differences;
    const EngineModule& module = EngineModule::Get();
    const auto groups = migration.Groups();
    const auto comparable = test::ComparableAtTheirSecond(
        groups, test::ReadRevisionDates(module.Repository.Root(), EngineModule::Module, migration.Path()));
    auto collection = tfs::TfsTeamProjectCollection::Open(
        tfs::TfsTeamProjectCollection::FolderToUri(migration.TargetFolder()));
    auto& server = collection->GetVersionControlServer();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        if (group.Name.rfind("Tag", 0) == 0) {
            continue;
        }
        const std::string where = "C" + std::to_string(group.Changeset) + " (" + group.Comment + ")";
        const tfs::Changeset changeset = server.GetChangeset(group.Changeset, false);
        if (changeset.Owner != "CORP\\" + group.Owner) {
            differences.push_back(where + ": owner " + changeset.Owner + ", expected CORP\\" + group.Owner);
        }
        if (changeset.Comment.rfind(group.Comment, 0) != 0 || group.Comment.empty()) {
            differences.push_back(where + ": comment '" + changeset.Comment + "'");
        }
        if (!comparable[i]) {
            continue;
        }
        const auto expected = test::Checkout(module.Repository.Root(), EngineModule::Module,
                                             {"-D", test::CvsDate(group.ChangeTimeUtc)}, migration.Path());
        const auto actual = migration.TargetTree(TrunkTarget, group.Changeset);
        if (expected != actual) {
            differences.push_back(where + " at " + group.ChangeTimeUtc + ": the trunk is\n" +
                                  test::Describe(actual) + "expected\n" + test::Describe(expected));
        }
    }
    return differences;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(CvsMigrationTest, UnderTheTimeWindowTheTrunkMatchesCheckoutAtEveryChangeset) {
    // Without commit ids the changesets are the framework's window: the same author and comment
    // within two hours. No other author commits inside any of this module's windows, so every
    // changeset compares exactly.
    EngineModule& module = EngineModule::Get();
    CvsMigration migration;
    CvsSessionOptions options = TrunkOptions(":local:" + module.Repository.Root());
    options.Settings[0].second = "false";
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0) << migration.Problems();
    ASSERT_GT(migration.Groups().size(), 15u);
    EXPECT_EQ(Joined(CompareTrunk(migration)), "") << migration.Problems();
}

TEST(CvsMigrationTest, TheTrunkMatchesCheckoutAtEveryChangesetOverBothRoots) {
    EngineModule& module = EngineModule::Get();
    const std::string roots[] = {":local:" + module.Repository.Root(),
                                 module.Server->RootFor(EngineModule::User)};
    for (std::string root : roots) {
        SCOPED_TRACE(root);
        if (root.find(":pserver:") == 0) {
            root.insert(root.find('@'), std::string(":") + EngineModule::Password);
        }
        CvsMigration migration;
        const std::string configuration = migration.WriteConfiguration(TrunkOptions(root));
        ASSERT_EQ(migration.Run(configuration), 0) << migration.Problems();
        const EngineModule& module = EngineModule::Get();
        const auto groups = migration.Groups();
        const auto comparable = test::ComparableAtTheirSecond(
            groups,
            test::ReadRevisionDates(module.Repository.Root(), EngineModule::Module, migration.Path()));
        ASSERT_GT(groups.size(), 15u) << migration.Problems();
        EXPECT_EQ(Joined(CompareTrunk(migration)), "") << migration.Problems();
        const auto latest = migration.TargetTree(TrunkTarget, migration.TargetLatest());
        EXPECT_EQ(latest.at("pic.bin"), std::string("GIF\r\n$Id$\r\n\0\xff", 12));
        EXPECT_EQ(latest.count(EngineModule::Utf8Name), 1u) << test::Describe(latest);
        EXPECT_EQ(latest.at("kw.txt").find("$Id$"), std::string::npos)
            << "keywords expand as cvs checkout does";
    }
}

TEST(CvsMigrationTest, DamagedDownloadCacheEntriesAreFetchedAgainAndTheTargetStaysExact) {
    // A first run fills the cache; a second, into a fresh collection, finds entries as a crash
    // leaves unflushed files (cut short, zero bytes in place of content) and entries without a
    // hash file, as older versions wrote them.
    EngineModule& module = EngineModule::Get();
    const CvsSessionOptions options = TrunkOptions(":local:" + module.Repository.Root());
    CvsMigration first;
    ASSERT_EQ(first.Run(first.WriteConfiguration(options)), 0) << first.Problems();

    CvsMigration second;
    namespace fs = std::filesystem;
    fs::copy(first.Path() + "/cache", second.Path() + "/cache", fs::copy_options::recursive);
    std::vector<std::string> damaged;
    int unhashed = 0;
    int index = 0;
    for (const auto& file : fs::recursive_directory_iterator(second.Path() + "/cache")) {
        const std::string name = file.path().filename().string();
        if (!file.is_regular_file() || name.starts_with(".") || file.file_size() < 2) {
            continue;
        }
        const std::string path = file.path().string();
        switch (index++ % 4) {
        case 0:
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(file.file_size() / 2)), 0);
            damaged.push_back(path);
            break;
        case 1:
            core::WriteFileInPlace(path, std::string(file.file_size(), '\0'));
            damaged.push_back(path);
            break;
        case 2:
            ASSERT_TRUE(fs::remove(file.path().parent_path() / ("." + name + ".sha256")));
            ++unhashed;
            break;
        default:
            break;
        }
    }
    ASSERT_GE(damaged.size(), 4u);
    ASSERT_GE(unhashed, 2);

    ASSERT_EQ(second.Run(second.WriteConfiguration(options)), 0) << second.Problems();
    EXPECT_EQ(Joined(CompareTrunk(second)), "") << second.Problems();
    const std::string messages = second.MessageLogText();
    for (const auto& path : damaged) {
        EXPECT_NE(messages.find("The download cache entry " + path), std::string::npos) << path;
    }
}

} // namespace
} // namespace vantrel::converters::cvs
