/*
 * Saves histories as XML through TestStore, reads them back and checks both the loaded objects and
 * the bytes on disk. LargeHistory makes the varied input and ExpectSameHistory compares it field
 * by field with what was loaded. The other tests fix the exact layout, cut or damage a good file
 * and expect an AnalysedHistoryError, or check what a save leaves behind. The round trip reads
 * with a separate store, so that the file alone carries the data.
 */
#include "CommonAnalysisProviderTestTypes.h"

#include "framework/AnalysedHistoryError.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::framework::testing {
namespace {

using core::DateTime;

// Texts a source hands us that XML cannot carry as they stand, or that a parser would change.
const std::vector<std::string> AwkwardTexts = {
    "line one\r\nline two\r\n",       // CR LF: a parser turns raw CR LF into LF
    "old Mac\rline",                  // a lone CR
    "bell \x01 and \x1F and tab\t",   // control characters XML 1.0 cannot hold
    std::string("nul \0 inside", 12), // a NUL byte
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x82\xAC \xF0\x9F\x98\x80",  // non-ASCII: ü ß € and an emoji
    "latin-1 \xFC is not UTF-8",        // a byte that is not UTF-8
    "\xEF\xBF\xBE and \xEF\xBF\xBF",    // U+FFFE, U+FFFF
    "back\\slash \\x41 stays",          // looks like an escape
    "<tag> & \"quotes\" 'and' ]]> end", // markup characters
    "  leading and trailing blanks  ",
    "\n", // whitespace only
    "",
};

// GoogleTest builds a new fixture object for each test, so each test has a folder member of its
// own.
struct FileFixture : ::testing::Test {
    core::TemporaryFolder folder;
    std::string PathOf(const std::string& name) const { return folder.Path() + "/" + name; }
};

// A history holding every field the file carries, in every form it can take.
std::vector<StoreChangesetPtr> LargeHistory(std::size_t count) {
    // Each field picks its form from c and f by its own remainder, so the forms meet in many
    // combinations and the same count gives the same content again. The comment takes the twelve
    // awkward texts in turn; name, author, path, branch and previous name take them only for some
    // remainders.
    std::vector<StoreChangesetPtr> history;
    for (std::size_t c = 0; c < count; ++c) {
        auto changeset = std::make_shared<StoreChangeset>();
        const std::string& awkward = AwkwardTexts[c % AwkwardTexts.size()];
        changeset->SetAuthor(c % 3 == 0 ? awkward : "author" + std::to_string(c % 7));
        changeset->SetComment(awkward + " #" + std::to_string(c));
        changeset->SetType(static_cast<CommonChangesetType>(c % 3));
        // Odd changesets get no name and those divisible by four an awkward one: 6 becomes view6,
        // 8 gets the text of markup characters.
        if (c % 2 == 0) {
            changeset->SetName(c % 4 == 0 ? awkward : "view" + std::to_string(c));
        }
        // The others have one to four files: c 3 gives four, c 8 gives one. A fourth file, f 3,
        // thus comes only where c divided by 4 leaves 3.
        const std::size_t files = c % 5 == 4 ? 0 : 1 + c % 4; // every fifth is empty
        for (std::size_t f = 0; f < files; ++f) {
            auto item = std::make_shared<StoreItem>();
            item->SetName("/p/" + (f == 1 ? awkward : "dir") + "/file" + std::to_string(f) + ".c");
            item->SetRevision(f == 2 ? "" : "1." + std::to_string(c));
            // The milliseconds differ from file to file, so a swapped or rounded date shows: c 2
            // and f 1 give 00:00:02.008.
            item->SetDate(DateTime::FromUtcParts(2020, 1, 1)
                              .AddMilliseconds(static_cast<std::int64_t>(c * 1000 + f * 7 + 1)));
            if (f % 2 == 1) {
                item->SetBranch(f == 3 ? awkward : "branch" + std::to_string(c % 3));
            }
            item->SetRecursive(f == 2);
            // Every kind, combinations, and kinds of converters above the common ones (bit 31 too).
            const std::int32_t kinds[] = {1, 2, 4, 8, 66, 128, 256 | 8, 512, 1024, 2048, 4096, INT32_MIN, 0};
            // The sum walks through the thirteen kinds: changeset 11 gives its first file
            // INT32_MIN and its second file 0.
            item->SetChangeKind(static_cast<CommonChangeKind>(kinds[(c + f) % std::size(kinds)]));
            // Items without a previous revision, with a complete one and with one that has a name
            // but no revision text all occur.
            if ((c + f) % 3 == 0) {
                auto previous = std::make_shared<StoreItem>();
                previous->SetName(f == 0 ? awkward : "/p/old" + std::to_string(f));
                previous->SetRevision(c % 2 == 0 ? "" : "1.1");
                item->SetPreviousRevision(previous);
            }
            // f stays below ten, so no number repeats within a history.
            item->ItemId = static_cast<int>(c * 10 + f);
            item->SetItemType(f == 3 ? CommonItemType::Folder : CommonItemType::File);
            changeset->Files().push_back(item);
        }
        TestStore::UpdateChangesetDates(*changeset);
        // Done after UpdateChangesetDates, so that the call cannot replace this date.
        if (c == 0) {
            changeset->SetDate(DateTime::MaxValue()); // the largest date survives the millisecond form
        }
        history.push_back(changeset);
    }
    return history;
}

// The sizes are asserted first, since the loops index both lists by the expected size. A failed
// ASSERT ends only this function, not the test that called it, while a failed EXPECT lets the
// comparison go on. The traces add the changeset and file index to each failure.
void ExpectSameHistory(const std::vector<StoreChangesetPtr>& expected,
                       const std::vector<StoreChangesetPtr>& loaded) {
    ASSERT_EQ(loaded.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
        SCOPED_TRACE("changeset " + std::to_string(c));
        const StoreChangeset& want = *expected[c];
        const StoreChangeset& got = *loaded[c];
        EXPECT_EQ(got.Date(), want.Date());
        EXPECT_EQ(got.Author(), want.Author());
        EXPECT_EQ(got.Comment(), want.Comment());
        EXPECT_EQ(got.Type(), want.Type());
        EXPECT_EQ(got.Name(), want.Name());
        ASSERT_EQ(got.ReadOnlyFiles().size(), want.ReadOnlyFiles().size());
        for (std::size_t f = 0; f < want.ReadOnlyFiles().size(); ++f) {
            SCOPED_TRACE("file " + std::to_string(f));
            const StoreItem& w = *want.ReadOnlyFiles()[f];
            const StoreItem& g = *got.ReadOnlyFiles()[f];
            EXPECT_EQ(g.Name(), w.Name());
            EXPECT_EQ(g.Revision(), w.Revision());
            EXPECT_EQ(g.Date(), w.Date());
            EXPECT_EQ(g.Branch(), w.Branch());
            EXPECT_EQ(g.Recursive(), w.Recursive());
            EXPECT_EQ(ToInt(g.ChangeKind()), ToInt(w.ChangeKind()));
            // Null must match null before anything is read through the pointers; name and revision
            // are compared only when both sides have a previous item.
            ASSERT_EQ(g.PreviousRevision() != nullptr, w.PreviousRevision() != nullptr);
            if (w.PreviousRevision()) {
                EXPECT_EQ(g.PreviousRevision()->Name(), w.PreviousRevision()->Name());
                EXPECT_EQ(g.PreviousRevision()->Revision(), w.PreviousRevision()->Revision());
            }
            EXPECT_EQ(g.ItemId, w.ItemId);
            EXPECT_EQ(g.ItemType(), w.ItemType());
            // Loaded items belong to their changeset for content, and to no holder yet.
            EXPECT_EQ(g.Changeset(), nullptr);
            // Compares addresses, not content: an item has to point back to the very changeset it
            // was loaded into.
            EXPECT_EQ(g.EffectiveChangeset().get(), loaded[c].get());
        }
    }
}

// With 600 changesets each awkward text comes round fifty times. Three checks build on each other:
// the loaded values equal the originals, a second save of them equals the first file, and the
// identifiers still match.
TEST_F(FileFixture, LargeHistoryRoundTripsEveryFieldByteForByte) {
    const auto history = LargeHistory(600);
    TestStore writer;
    writer.WriteConverterFields = true;
    writer.ExtraLabels = {"release 1.0", AwkwardTexts[0], AwkwardTexts[2]};
    // The folder is created when missing.
    const std::string path = PathOf("deep/er/analysed.xml");
    writer.SaveChangesets(path, history);

    // This store has written nothing, so whatever it returns came from the file.
    TestStore reader;
    reader.WriteConverterFields = true;
    const auto loaded = reader.LoadChangesets(path);
    ExpectSameHistory(history, loaded);
    EXPECT_EQ(reader.ReadLabels, writer.ExtraLabels);

    // Saving what was loaded gives the same bytes.
    TestStore again;
    again.WriteConverterFields = true;
    again.ExtraLabels = writer.ExtraLabels;
    again.SaveChangesets(PathOf("again.xml"), loaded);
    const std::string first = core::ReadFile(path);
    const std::string second = core::ReadFile(PathOf("again.xml"));
    // This form of mismatch stops at the end of the shorter file, so the files are equal only when
    // both iterators have reached their ends. Otherwise the message shows up to 80 bytes of each
    // file from the first difference.
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
    EXPECT_TRUE(differ.first == first.end() && differ.second == second.end())
        << "the files differ from byte " << (differ.first - first.begin()) << ": "
        << first.substr(differ.first - first.begin(), 80) << " | "
        << second.substr(differ.second - second.begin(), 80);

    // What was migrated is recognised again: the identifier hashes the comment and the dates.
    for (std::size_t c = 1; c < history.size(); ++c) {
        // Changeset 0, whose date was set to the largest one, is left out. An identifier altered
        // by the trip through the file would make a migrated changeset look new.
        ASSERT_EQ(loaded[c]->ChangesetIdentifier(), history[c]->ChangesetIdentifier()) << "changeset " << c;
    }
}

// Fixes the whole text, so a change of element order, indentation or escaping fails here. The
// first item has a branch but no previous item and no recursive flag; the second is the reverse,
// which shows that absent values leave their elements out.
TEST_F(FileFixture, FileIsIndentedUtf8WithMarkAndNoDeclaration) {
    auto changeset =
        MakeOneItemChangeset({"/a.c", CommonChangeKind::Add | CommonChangeKind::Edit}, At(10, 0, 0, 250));
    changeset->Files().push_back(
        MakeItem({"/b\r\nc", CommonChangeKind::Rename, "", CommonItemType::File, "/old\x01"}, At(9)));
    changeset->ReadOnlyFiles()[1]->SetRecursive(true);
    TestStore store;
    store.SaveChangesets(PathOf("h.xml"), {changeset});
    const std::string text = core::ReadFile(PathOf("h.xml"));
    // The text starts with the UTF-8 byte order mark. The carriage return is written as a
    // character reference, which a parser keeps, while \x01 has no form in XML 1.0 and becomes
    // visible text in an element flagged as escaped. Add and Edit, 1 and 8, combine to 9, and the
    // file count covers both items.
    EXPECT_EQ(text, "\xEF\xBB\xBF"
                    "<analysedHistory format=\"1\">\n"
                    "  <changesets>\n"
                    "    <changeset>\n"
                    "      <date>2024-03-10T10:00:00.250Z</date>\n"
                    "      <author>ann</author>\n"
                    "      <comment>fix</comment>\n"
                    "      <type>File</type>\n"
                    "      <files>\n"
                    "        <file>\n"
                    "          <name>/a.c</name>\n"
                    "          <revision>1</revision>\n"
                    "          <date>2024-03-10T10:00:00.250Z</date>\n"
                    "          <branch>main</branch>\n"
                    "          <changeKind>9</changeKind>\n"
                    "        </file>\n"
                    "        <file>\n"
                    "          <name>/b&#13;\nc</name>\n"
                    "          <revision>1</revision>\n"
                    "          <previousName escaped=\"1\">/old\\x01</previousName>\n"
                    "          <previousRevision></previousRevision>\n"
                    "          <date>2024-03-10T09:00:00.000Z</date>\n"
                    "          <recursive>True</recursive>\n"
                    "          <changeKind>100</changeKind>\n"
                    "        </file>\n"
                    "      </files>\n"
                    "    </changeset>\n"
                    "    <fileCount>2</fileCount>\n"
                    "  </changesets>\n"
                    "</analysedHistory>\n");
}

TEST_F(FileFixture, TruncatedFileIsRefusedWithClearError) {
    TestStore store;
    store.WriteConverterFields = true;
    const std::string path = PathOf("whole.xml");
    store.SaveChangesets(path, LargeHistory(40));
    const std::string whole = core::ReadFile(path);
    // The document is complete once this tag ends, so the cuts all lie before that point: losing
    // only the newline behind it would still leave a whole document.
    const std::size_t closing = whole.rfind("</analysedHistory>");
    ASSERT_NE(closing, std::string::npos);

    // Cut points in every kind of place: in the mark, a tag, a text, an escape, between elements
    // and inside the last closing tag.
    std::vector<std::size_t> cuts = {0,
                                     2,
                                     10,
                                     whole.find("<comment>") + 4,
                                     whole.find("&#13;") + 3,
                                     whole.find("\\x01") + 2,
                                     whole.find("</file>") + 7,
                                     closing + 5};
    // Adds about 23 cuts at even steps through the file, wherever they happen to fall.
    for (std::size_t cut = 97; cut < closing; cut += whole.size() / 23) {
        cuts.push_back(cut);
    }
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const std::string truncated = PathOf("cut.xml");
        // Cut 0 gives an empty file, cut 2 ends within the three-byte mark, and cut 10 leaves the
        // mark and seven characters of the root tag.
        core::WriteFileAtomically(truncated, whole.substr(0, cut));
        TestStore reader;
        reader.WriteConverterFields = true;
        try {
            reader.LoadChangesets(truncated);
            // ADD_FAILURE records the failure and goes on, so one cut that was accepted does not
            // hide the others; FAIL would leave the test.
            ADD_FAILURE() << "a truncated file was read";
        } catch (const AnalysedHistoryError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(truncated), std::string::npos) << message;
            EXPECT_TRUE(message.find("incomplete") != std::string::npos ||
                        message.find("empty") != std::string::npos)
                << message;
        }
    }
}

TEST_F(FileFixture, SavingOverAnOldFileReplacesItWhole) {
    TestStore store;
    const std::string path = PathOf("h.xml");
    store.SaveChangesets(path, LargeHistory(30));
    // Three changesets go over thirty: if the shorter text were written in place without
    // truncation, a tail of the old one would remain behind it.
    store.SaveChangesets(path, LargeHistory(3));
    EXPECT_EQ(store.LoadChangesets(path).size(), 3u);
    // Only the file itself is left: no temporary file beside it.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        entries += entry.path().filename().string().front() != '.' ? 1 : 0;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(FileFixture, FailedSaveLeavesThePreviousFileWhole) {
    const std::string path = PathOf("h.xml");
    TestStore().SaveChangesets(path, LargeHistory(10));
    const std::string before = core::ReadFile(path);
    TestStore failing;
    // LargeHistory(30) holds 60 items, so item 25 comes up with part of the history handled and
    // part still to come.
    failing.FailAtItem = 25;
    EXPECT_THROW(failing.SaveChangesets(path, LargeHistory(30)), std::runtime_error);
    // Compared inside EXPECT_TRUE, so that a failure does not print both files in full.
    EXPECT_TRUE(core::ReadFile(path) == before) << "the file was touched by a save that failed";
    // The ten include changesets 4 and 9, which have no files.
    EXPECT_EQ(TestStore().LoadChangesets(path).size(), 10u);
}

// A file that is not there has to raise the same error type as a damaged one, so a caller can
// handle both in one place.
TEST_F(FileFixture, MissingFileNamesThePath) {
    TestStore store;
    const std::string path = PathOf("nothing-here.xml");
    try {
        store.LoadChangesets(path);
        FAIL() << "a missing file was read";
    } catch (const AnalysedHistoryError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

struct DamagedCase {
    const char* Name;
    std::string From; // text of a good file to replace (its first occurrence, or all with All)
    std::string To;
    std::string Expected; // in the message
    // Needed for a name that stands in both an opening and a closing tag: changing one alone would
    // break the XML and bring a different error.
    bool All = false;
};

TEST_F(FileFixture, DamagedFilesAreRefusedNamingWhatIsWrong) {
    auto changeset = MakeOneItemChangeset({"/a.c", CommonChangeKind::Edit}, At(10));
    changeset->SetName("label");
    TestStore store;
    const std::string good = PathOf("good.xml");
    store.SaveChangesets(good, {changeset});
    const std::string text = core::ReadFile(good);

    // Each row damages the same good text in one way and names a part of the message that only the
    // right check should give. The recursive element, for example, is put just before the change
    // kind, its place in the layout, so that its value is what gets refused and not its position.
    const DamagedCase cases[] = {
        {"unknown changeset type", "<type>File</type>", "<type>Merge</type>", "type \"Merge\" is unknown"},
        {"malformed date", "<date>2024-03-10T10:00:00.000Z</date>\n      <author>",
         "<date>10/03/2024</date>\n      <author>", "\"10/03/2024\", which is not a date"},
        {"malformed change kind", "<changeKind>8</changeKind>", "<changeKind>0x8</changeKind>",
         "not a change kind"},
        {"too long a change kind", "<changeKind>8</changeKind>", "<changeKind>100000000</changeKind>",
         "not a change kind"},
        {"missing element", "<author>ann</author>", "", "<author> was expected, but <comment> was found"},
        {"element out of order", "<author>ann</author>\n      <comment>fix</comment>",
         "<comment>fix</comment>\n      <author>ann</author>", "<author> was expected"},
        {"unknown element in a file", "<changeKind>8</changeKind>",
         "<changeKind>8</changeKind><colour>red</colour>", "<colour> was not expected"},
        {"bad escape", "<author>ann</author>", "<author escaped=\"1\">a\\nn</author>", "backslash"},
        {"another root", "analysedHistory", "history", "not an analysed-history file", true},
        {"another layout", "format=\"1\"", "format=\"2\"", "layout \"2\""},
        {"recursive neither true nor false", "<changeKind>", "<recursive>maybe</recursive><changeKind>",
         "neither True"},
        {"not XML", "<files>", "<files><<", "not well-formed"},
    };
    for (const DamagedCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const std::size_t at = text.find(row.From);
        // A row whose text does not occur in the good file ends the test here, before replace
        // could throw on a position of npos.
        ASSERT_NE(at, std::string::npos);
        std::string damaged = text;
        if (row.All) {
            damaged = core::ReplaceAll(damaged, row.From, row.To);
        } else {
            damaged.replace(at, row.From.size(), row.To);
        }
        const std::string path = PathOf("damaged.xml");
        core::WriteFileAtomically(path, damaged);
        try {
            // A new store for each row, so a load that failed half way leaves no state for the
            // next one.
            TestStore reader;
            reader.LoadChangesets(path);
            ADD_FAILURE() << "a damaged file was read";
        } catch (const AnalysedHistoryError& error) {
            const std::string message = error.what();
            // The reason, the path and a line number must all be in the message. Each is checked
            // with EXPECT, so a row reports every part it lacks.
            EXPECT_NE(message.find(row.Expected), std::string::npos) << message;
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find("line "), std::string::npos) << message;
        }
    }
}

TEST_F(FileFixture, ReaderAcceptsWhatTheLayoutAllows) {
    // No mark, other indentation, blanks around the change kind, an absent recursive element.
    const std::string path = PathOf("hand.xml");
    // The text also has a self-closed revision, a previous revision without a previous name, a
    // date with a zone offset and one without milliseconds. Its file count of 99 against a single
    // file shows that a wrong count does not stop the load.
    core::WriteFileAtomically(path,
                              "<analysedHistory format=\"1\"><changesets><changeset>"
                              "<date>2024-03-10T10:00:00Z</date><author>a</author><comment></comment>"
                              "<type>Tag</type><name>L1</name><files><file><name>/x</name><revision/>"
                              "<previousRevision>3</previousRevision>"
                              "<date>2024-03-10T11:00:00+01:00</date><changeKind> 4 </changeKind></file>"
                              "</files></changeset><fileCount>99</fileCount></changesets></analysedHistory>");
    TestStore store;
    const auto loaded = store.LoadChangesets(path);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->Type(), CommonChangesetType::Tag);
    EXPECT_EQ(loaded[0]->Name(), "L1");
    const StoreItem& item = *loaded[0]->ReadOnlyFiles().front();
    EXPECT_EQ(item.ChangeKind(), CommonChangeKind::Delete);
    EXPECT_FALSE(item.Recursive());
    // 11:00 at an offset of one hour is 10:00 UTC, so the offset has to be applied and not
    // dropped.
    EXPECT_EQ(item.Date(), At(10));
    ASSERT_NE(item.PreviousRevision(), nullptr);
    // One of the two previous elements is enough to create the previous item; the absent name
    // reads as empty.
    EXPECT_EQ(item.PreviousRevision()->Name(), "");
    EXPECT_EQ(item.PreviousRevision()->Revision(), "3");
}

} // namespace
} // namespace vantrel::framework::testing
