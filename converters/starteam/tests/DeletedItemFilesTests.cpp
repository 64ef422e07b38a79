// The files of the deleted-item probing: the binary scan file kept between runs (its name, its
// atomic write with a backup, and every way a damaged one is refused without a large allocation)
// and the external list of known deleted items.

#include "converters/starteam/DeletedItemExternalList.h"
#include "converters/starteam/DeletedItemScanFile.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::converters::starteam {
namespace {

using States = std::map<std::int32_t, ViewScanState>;

// Puts the number out as four bytes, least significant first, whatever the machine's own byte
// order. The cast to unsigned keeps the shift of a negative value well defined: Int(1) is 01 00 00
// 00 and Int(-1) is four FF bytes.
std::string Int(std::int32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
    return out;
}

// Lays one entry out as the scan file holds it: item id, view id, one flag byte, the count of
// excluded ids, then those ids. Without excluded ids that is 4 + 4 + 1 + 4 = 13 bytes. The count
// comes from the vector, so an entry made here agrees with itself; the damaged rows cut one short
// or spell its parts out.
std::string Entry(std::int32_t item, std::int32_t view, bool complete, std::vector<std::int32_t> excluded) {
    std::string out = Int(item) + Int(view) + std::string(1, complete ? 1 : 0) +
                      Int(static_cast<std::int32_t>(excluded.size()));
    for (std::int32_t id : excluded)
        out += Int(id);
    return out;
}

// Gives the states as one line to compare, in ascending id order because the map is sorted. Item 9
// in view -1 (AllViews), complete, without ids 4 and 7, reads "9:-1c-4-7 "; NoViews shows as -2.
// The space after each entry belongs to the expected text.
std::string Described(const States& states) {
    std::string text;
    for (const auto& [id, state] : states) {
        text += std::to_string(id) + ":" + std::to_string(state.ViewId()) + (state.Complete() ? "c" : "");
        for (std::int32_t excluded : state.ExcludedIds())
            text += "-" + std::to_string(excluded);
        text += " ";
    }
    return text;
}

TEST(DeletedItemScanFile, WritesAtomicallyKeepsTheFileItReplacesAndReadsItBack) {
    core::TemporaryFolder folder({}, "scan-file-");
    const std::string path = DeletedItemScanFile::PathFor(folder.Path(), "st-test", 49201);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder.Path()));
    // An address can never name a path of its own.
    const std::string odd = DeletedItemScanFile::PathFor(folder.Path(), "../../etc/x", 1);
    EXPECT_EQ(std::filesystem::path(odd).parent_path(), std::filesystem::path(folder.Path()));

    // With no file at the path yet, Read answers false and does not throw; a first run depends on
    // telling this from damage.
    States none;
    EXPECT_FALSE(DeletedItemScanFile::Read(path, none));
    States first;
    first.emplace(3, ViewScanState(1, false));
    DeletedItemScanFile::Write(path, first);
    // The second write holds more than the first, so the checks below can tell the file from its
    // backup: three entries in one, only item 3 in the other.
    States second = first;
    ViewScanState everywhere(ViewScanState::AllViews, true);
    everywhere.ExcludedIds() = {4, 7};
    second.emplace(9, everywhere);
    second.emplace(12, ViewScanState(ViewScanState::NoViews, false));
    DeletedItemScanFile::Write(path, second);

    States read;
    ASSERT_TRUE(DeletedItemScanFile::Read(path, read));
    EXPECT_EQ(Described(read), "3:1 9:-1c-4-7 12:-2 ");
    States backup;
    ASSERT_TRUE(DeletedItemScanFile::Read(path + DeletedItemScanFile::BackupSuffix, backup));
    EXPECT_EQ(Described(backup), "3:1 ");
    EXPECT_EQ(core::ReadFile(path).substr(0, 8), "STHP" + Int(1));
}

TEST(DeletedItemScanFile, ADamagedFileIsRefusedAndTheEntriesBeforeTheDamageStay) {
    const std::string head = "STHP" + Int(1);
    struct Row {
        const char* What;
        std::string Bytes;
        const char* Error;
        std::string Kept;
    };
    // Kept is what the map must still hold after the failure. The truncated row cuts its second
    // entry after 6 bytes, inside the view id, so only item 5 stays. In the last row the excluded
    // count 0x40000000 times four bytes is 2^32, which is zero in 32 bits, so a size check done in
    // 32 bits would let it pass.
    const Row rows[] = {
        {"a wrong signature", "STHX" + Int(1) + Int(0), "signature", ""},
        {"an empty file", "", "signature", ""},
        {"another version", "STHP" + Int(2) + Int(0), "version 2", ""},
        {"truncated inside the second entry",
         head + Int(2) + Entry(5, 1, false, {1, 2, 3}) + Entry(6, 1, true, {}).substr(0, 6), "truncated",
         "5:1-1-2-3 "},
        {"an entry count past what the file holds", head + Int(0x7fffffff) + Entry(5, 1, false, {}),
         "entry count", ""},
        {"a negative entry count", head + Int(-1), "entry count", ""},
        {"an excluded count past what the file holds",
         head + Int(2) + Entry(5, 1, false, {}) + Int(6) + Int(-1) + std::string(1, 1) + Int(0x40000000),
         "excluded count", "5:1 "},
    };
    core::TemporaryFolder folder({}, "scan-file-");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const std::string path = folder.Path() + "/damaged.stscan";
        core::WriteFileAtomically(path, row.Bytes);
        States states;
        try {
            DeletedItemScanFile::Read(path, states);
            // Unlike FAIL, this does not leave the test, so the kept entries are still compared
            // and the other rows still run.
            ADD_FAILURE() << "read without an error";
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find(row.Error), std::string::npos) << failure.what();
        }
        EXPECT_EQ(Described(states), row.Kept);
    }
}

TEST(DeletedItemExternalList, ListedIdsGetTheirStatesAndTheGapsBetweenThemNone) {
    struct Row {
        const char* What;
        std::string Text;
        std::string States;
        std::vector<int> WarnedLines;
    };
    const Row rows[] = {
        {"ids 10 and 14: 11 to 13 are skipped", "5,10,-1\n-1,14,3\n", "10:5 11:-2 12:-2 13:-2 14:-1c ", {}},
        {"blanks, empty parts and a carriage return",
         " 5 , 10 ,, -1\r\n\n7,12,0\r\n",
         "10:5 11:-2 12:7c ",
         {}},
        {"a bad line ends the reading", "5,10,-1\n5,x,-1\n5,20,-1\n", "10:5 ", {2}},
        {"two numbers are no line", "5,10\n", "", {1}},
        {"four numbers neither", "5,10,1,2\n", "", {1}},
    };
    core::TemporaryFolder folder({}, "external-list-");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const std::string path = folder.Path() + "/deleted.CSV";
        core::WriteFileAtomically(path, row.Text);
        States states;
        std::vector<int> warned;
        std::set<std::int32_t> listed;
        DeletedItemExternalList::Read(path, states, listed,
                                      [&](int line, const std::string&) { warned.push_back(line); });
        EXPECT_EQ(Described(states), row.States);
        EXPECT_EQ(warned, row.WarnedLines);
    }
    // The extension matches in any case, and a name that is nothing but ".csv" has none.
    EXPECT_TRUE(DeletedItemExternalList::HasExtension("/x/Deleted.Csv"));
    EXPECT_FALSE(DeletedItemExternalList::HasExtension("/x/deleted.txt"));
    EXPECT_FALSE(DeletedItemExternalList::HasExtension(".csv"));
}

} // namespace
} // namespace vantrel::converters::starteam
