// The StarTeam endpoint makes the item of a placeholder it wrote from that placeholder's lines
// alone (as the re-fetch tool asks it through framework::IPlaceholderItemSource), and refuses a
// record it cannot read, naming what is wrong.
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "framework/IPlaceholderItemSource.h"
#include "platform/core/Files.h"
#include "platform/core/UserPrompt.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantrel::converters::starteam {
namespace {

using testing::StarTeamTestStore;

// Checks both directions of a placeholder: an endpoint writes one in place of a file's content,
// the test parses its lines into a record, and the endpoint makes an item from that record which
// can fetch the real content. The second test spoils one entry of a good record at a time and
// compares the complete error text. Each test gets its own store, filled from the fixture, and the
// file's item id is looked up there rather than written into the tests.
class PlaceholderRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.ApplyFile("checkouts.st");
        const int view = store.Build().FindView("Proj", "Proj");
        binId = store.Build().ItemAt(view, "src/bin.dat");
    }
    // The installed prompt is reached through a static call and would outlive the test, so it is
    // cleared for the next one.
    void TearDown() override { core::UserPrompt::Install(nullptr); }

    StarTeamTestStore store;
    int binId = 0;
};

TEST_F(PlaceholderRecordTest, APlaceholderItWroteGivesTheItemBack) {
    auto endpoint = store.Endpoint("Proj");
    // With this on, DownloadFile writes the descriptive lines instead of the file's bytes.
    endpoint->SetUsePlaceHolders(true);
    auto written =
        std::make_shared<StarTeamMigrationItem>(StarTeamTestStore::Address, "Proj", "Proj", "/src/bin.dat",
                                                "1.0", core::DateTime::MinValue(), "cs", binId, 1, false);
    const std::string placeholder = store.Folder() + "/placeholder.dat";
    ASSERT_TRUE(endpoint->DownloadFile(placeholder, "/src/bin.dat", "1.0", written));

    framework::PlaceholderRecord record;
    std::istringstream lines(core::ReadFile(placeholder));
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        // Splits at the first separator only, so a value may contain the separator itself.
        const auto at = line.find(framework::CommonProvider::PlaceHolderSeparator);
        record.Pairs[line.substr(0, at)] = line.substr(at + 1);
    }
    // The path and revision are fields of their own in the record and have to be filled by whoever
    // parses the lines; at() throws if the placeholder lacks either.
    record.ServerPath = record.Pairs.at(framework::CommonProvider::PlaceHolderServerPathKey);
    record.Revision = record.Pairs.at(framework::CommonProvider::PlaceHolderRevisionKey);

    framework::IPlaceholderItemSource* source = endpoint.get();
    const auto made = std::dynamic_pointer_cast<StarTeamMigrationItem>(source->CreateMigrationItem(record));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->View(), "Proj");
    EXPECT_EQ(made->ItemId(), binId);
    EXPECT_EQ(made->ViewVersion(), 1);
    // Must be off again, or the download below would write a second placeholder rather than the
    // content.
    endpoint->SetUsePlaceHolders(false);
    const std::string fetched = store.Folder() + "/fetched.dat";
    ASSERT_TRUE(endpoint->DownloadFile(fetched, record.ServerPath, record.Revision, made));
    // The length is given because the content starts with a zero byte, at which a plain literal
    // would end and compare as empty. The carriage returns and the line feed must also come
    // through untouched.
    EXPECT_EQ(core::ReadFile(fetched), std::string("\x00\xFF\x0D\x0A\x1A\x0D", 6));
}

TEST_F(PlaceholderRecordTest, ARecordItCannotReadIsRefusedNamingWhatIsWrong) {
    auto endpoint = store.Endpoint("Proj");
    framework::IPlaceholderItemSource* source = endpoint.get();
    // A complete record; each case below changes or removes exactly one of these entries, so the
    // error can have only one cause.
    const std::map<std::string, std::string> good = {
        {"View", "Proj"}, {"ItemId", std::to_string(binId)}, {"ViewVersion", "1"}};
    struct Case {
        const char* Key;
        const char* Value; // null: the key is left out
        const char* Message;
    };
    // The numbers must be whole and fit: 99999999999 is all digits but exceeds a 32-bit integer,
    // whose largest value is 2147483647, and "1.0" is not accepted as 1.
    for (const Case& row :
         {Case{"View", nullptr, "The placeholder lacks its View line."},
          Case{"ItemId", nullptr, "The placeholder lacks its ItemId line."},
          Case{"ViewVersion", nullptr, "The placeholder lacks its ViewVersion line."},
          Case{"ItemId", "seven", "The placeholder's item id 'seven' is not a number."},
          Case{"ItemId", "99999999999", "The placeholder's item id '99999999999' is not a number."},
          Case{"ViewVersion", "1.0", "The placeholder's view version '1.0' is not a number."}}) {
        framework::PlaceholderRecord record;
        record.Pairs = good;
        if (row.Value) {
            record.Pairs[row.Key] = row.Value;
        } else {
            record.Pairs.erase(row.Key);
        }
        try {
            source->CreateMigrationItem(record);
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // below and fails the test as well.
            ADD_FAILURE() << row.Message;
        } catch (const toolkit::MigrationException& failure) {
            EXPECT_STREQ(failure.what(), row.Message);
        }
    }
}

} // namespace
} // namespace vantrel::converters::starteam
