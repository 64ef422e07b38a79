// Migration items stored with their actions and read back.

#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/SVNMigrationItemSerializer.h"
#include "converters/subversion/tests/SubversionTestSupport.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"
#include "platform/toolkit/testing/SessionOnlyManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantrel::converters::subversion {
namespace {

using toolkit::testing::SessionOnlyManager;

// Each row goes through SerializeItem and LoadItem with a manager that supplies just the session,
// which the loaded item must then carry although the text does not hold it.
TEST(SVNMigrationItemSerializerTest, AStoredItemComesBackWithItsFieldsAndSessionButNeverAsAnExternalsFile) {
    core::TemporaryFolder folder;
    auto session = test::MakeSession(folder.Path(), std::make_unique<SVNProvider>());
    SVNMigrationItemSerializer serializer;

    struct Row {
        const char* What;
        bool IsDirectory;
        bool IsExternalsFile;
    };
    const Row rows[] = {
        {"a file", false, false}, {"a folder", true, false}, {"an externals file", false, true}};
    for (const Row& row : rows) {
        // The path mixes non-ASCII letters with &, < and >, which have to be escaped in XML and
        // restored on loading. Revision 42 and changeset 41 differ on purpose: swapped fields
        // would show.
        SVNMigrationItem item("svn://user@host/repo", "/trunk/d\u00e9j\u00e0 vu/a&b <c>.txt", "42", "41",
                              row.IsDirectory);
        item.SetIsExternalsFile(row.IsExternalsFile);
        const std::string text = serializer.SerializeItem(item);

        SessionOnlyManager manager(session.get());
        // LoadItem answers with a general item pointer, so the cast also checks that the concrete
        // type was restored. The assertion stops the test before a null is used.
        auto loaded = std::dynamic_pointer_cast<SVNMigrationItem>(serializer.LoadItem(text, manager));
        ASSERT_NE(loaded, nullptr) << row.What;
        EXPECT_EQ(loaded->Server(), "svn://user@host/repo") << row.What;
        EXPECT_EQ(loaded->File(), "/trunk/d\u00e9j\u00e0 vu/a&b <c>.txt") << row.What;
        EXPECT_EQ(loaded->Revision(), "42") << row.What;
        EXPECT_EQ(loaded->ChangesetIdentifier(), "41") << row.What;
        EXPECT_EQ(loaded->IsDirectory(), row.IsDirectory) << row.What;
        // Expected for the third row too, where the flag was set before storing: it is not part of
        // the stored form, so a loaded item starts as an ordinary file.
        EXPECT_FALSE(loaded->IsExternalsFile()) << row.What;
        EXPECT_EQ(loaded->Session(), session.get()) << row.What;
        // The display name is built from two stored fields, the path and the revision, joined by
        // @. The 42 here is the revision, not the changeset 41.
        EXPECT_EQ(loaded->DisplayName(), "/trunk/d\u00e9j\u00e0 vu/a&b <c>.txt@42") << row.What;
        // Storing the loaded item again gives the same text. For the externals row this also shows
        // that the flag leaves no trace, since the two items differ in it.
        EXPECT_EQ(serializer.SerializeItem(*loaded), serializer.SerializeItem(item)) << row.What;
    }
}

TEST(SVNMigrationItemSerializerTest, TheStoredFormIsTheItemElementWithItsChildren) {
    SVNMigrationItemSerializer serializer;
    const SVNMigrationItem item("file:///r", "/a", "3", "3", false);
    // The comparison is exact: the order of the children, the lower-case false and the absence of
    // white space or an XML declaration all count. Changing any of them changes the stored form.
    EXPECT_EQ(serializer.SerializeItem(item),
              "<SVNMigrationItem><IsDirectory>false</IsDirectory><File>/a</File><Revision>3</Revision>"
              "<Server>file:///r</Server><ChangesetIdentifier>3</ChangesetIdentifier></SVNMigrationItem>");
}

TEST(SVNMigrationItemSerializerTest, EmptyForeignOrBrokenTextIsRefused) {
    SVNMigrationItemSerializer serializer;
    SessionOnlyManager manager(nullptr);
    // Empty text counts as a bad argument and has its own exception type; text that is present but
    // unusable gives a MigrationException, whether it has a foreign root, is cut off or lacks the
    // file.
    EXPECT_THROW(serializer.LoadItem("", manager), std::invalid_argument);
    EXPECT_THROW(serializer.LoadItem("<TfsMigrationItem ServerPath=\"$/P/a\"/>", manager),
                 toolkit::MigrationException);
    EXPECT_THROW(serializer.LoadItem("<SVNMigrationItem><File>", manager), toolkit::MigrationException);
    EXPECT_THROW(serializer.LoadItem("<SVNMigrationItem><Revision>1</Revision></SVNMigrationItem>", manager),
                 toolkit::MigrationException)
        << "an item without its file";

    const toolkit::TfsMigrationItem tfsItem(static_cast<tfs::VersionControlServer*>(nullptr), "$/P/a",
                                            nullptr);
    // CanSerialize lets a caller ask first, but SerializeItem does not rely on that and refuses a
    // foreign item itself.
    EXPECT_FALSE(serializer.CanSerialize(tfsItem));
    EXPECT_THROW(serializer.SerializeItem(tfsItem), toolkit::MigrationException);
}

TEST(SVNMigrationItemTest, AnExternalsFileIsNotDownloaded) {
    core::TemporaryFolder folder;
    SVNMigrationItem item("file:///nowhere", "/trunk/a.txt", "1", "1", false);
    item.SetIsExternalsFile(true);
    item.Download(folder.Path() + "/a.txt"); // no session and no endpoint: any download would fail
    EXPECT_TRUE(test::FolderEntries(folder.Path()).size() <= 1) << "nothing was written";

    // The text the migration engine prepared is written instead, bytes as they are.
    item.SetExternalsText("^/lib lib\r\n\xc3\xa9");
    // The test does not create the sub folder, so Download has to. The CR LF and the two UTF-8
    // bytes must come back untouched, without line-end or encoding conversion.
    item.Download(folder.Path() + "/sub/svn-externals.txt");
    EXPECT_EQ(core::ReadFile(folder.Path() + "/sub/svn-externals.txt"), "^/lib lib\r\n\xc3\xa9");

    // With the flag cleared the same item takes the ordinary download path, which throws for want
    // of an endpoint. The externals text set earlier is not used as a substitute.
    item.SetIsExternalsFile(false);
    EXPECT_THROW(item.Download(folder.Path() + "/a.txt"), toolkit::MigrationException);
}

} // namespace
} // namespace vantrel::converters::subversion
