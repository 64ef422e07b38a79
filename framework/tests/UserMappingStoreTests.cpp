/*
 * Checks how author names are mapped to accounts: loading and saving the mapping file, validating
 * records against an identity service, and the form in which a user reviews them. Store tests
 * write a small XML file or fill a store in memory, then compare the records or the saved text.
 * Form tests queue the user's actions in a scripted prompt before the dialog is shown, so no real
 * dialog is needed.
 */
#include "framework/UserMappingForm.h"
#include "framework/UserMappingStore.h"

#include "platform/core/Files.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace vantrel::framework {
namespace {

using toolkit::MigrationException;

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a store loads it.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string FileWith(const std::string& users) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<UserMappings>\n" + users +
           "</UserMappings>\n";
}

// Each record takes exactly one line. The values are inserted without escaping, so callers must
// pass text that needs none in an XML attribute.
std::string User(const std::string& name, const std::string& mapped, const std::string& changed = "False",
                 const std::string& validate = "True") {
    return "  <User Name=\"" + name + "\" MappedName=\"" + mapped + "\" OldMappedName=\"\" Validate=\"" +
           validate + "\" Changed=\"" + changed + "\" />\n";
}

// Returns a pointer into the given vector, or null when no identity matches. The caller must keep
// that vector alive and unchanged, which is why the test holds the users in a local.
const IdentityInfo* Find(const std::vector<IdentityInfo>& users, const std::string& identity) {
    for (const auto& user : users) {
        if (core::EqualsIgnoreCase(user.Identity(), identity)) {
            return &user;
        }
    }
    return nullptr;
}

// Instance hands out one store per file, so a new folder for each test also keeps it from getting
// a store that another test filled.
class UserMappingStoreTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }
    core::TemporaryFolder m_folder;
};

TEST_F(UserMappingStoreTest, ValidationResolvesKnownAmbiguousInactiveAndUnknownAuthors) {
    auto collection = tfs::TfsTeamProjectCollection::Create(Path("collection"));
    auto& identities = collection->GetIdentityManagementService();
    identities.AddIdentity("CORP\\alice");
    // The inactive account is added before the active one, so taking simply the first match for
    // bob would give the wrong account.
    identities.AddIdentity("LAB\\bob", "Bob (left)", false);
    identities.AddIdentity("CORP\\bob");
    identities.AddIdentity("LAB\\eve", "", false);
    identities.AddIdentity("CORP\\eve", "", false);
    identities.AddIdentity("CORP\\carol", "Carol", false);
    identities.AddIdentity("CORP\\dave");

    const std::string file = Path("users.xml");
    Write(file, FileWith(User("alice", "") + User("bob", "") + User("carol", "") + User("eve", "") +
                         User("zed", "") + User("dave", "CORP\\dave") + User("skip", "", "False", "False")));
    auto store = UserMappingStore::Instance(file);
    ASSERT_TRUE(store->LoadUserMappings());
    const int changed = store->ValidateIdentities(collection->GetVersionControlServer());

    struct Case {
        const char* Name;
        const char* Identity;
        const char* Mapped;
        bool Changed;
    };
    const Case cases[] = {
        {"a known account gets its DOMAIN\\user form", "alice", "CORP\\alice", true},
        {"of two matches the first active one is taken", "bob", "CORP\\bob", true},
        {"a single inactive match is still that identity", "carol", "CORP\\carol", true},
        {"several matches none active: kept as unknown", "eve", "eve", true},
        {"an unknown author keeps its name", "zed", "zed", true},
        {"a mapping already right counts nothing", "dave", "CORP\\dave", false},
        {"a record not validated is left alone", "skip", "", false},
    };
    const auto users = store->Users();
    for (const auto& c : cases) {
        const auto* user = Find(users, c.Identity);
        ASSERT_NE(user, nullptr) << c.Name;
        EXPECT_EQ(user->MappedIdentity(), c.Mapped) << c.Name;
        EXPECT_EQ(user->Changed(), c.Changed) << c.Name;
    }
    // The five are alice, bob, carol, eve and zed. dave was already right and skip is excluded by
    // its Validate flag.
    EXPECT_EQ(changed, 5);
    EXPECT_EQ(store->ValidateIdentities(collection->GetVersionControlServer()), 5)
        << "a changed record stays changed until someone reviews it";
}

TEST_F(UserMappingStoreTest, SavesAtomicallyInKeyOrderAndReadsBack) {
    // Neither folder exists yet, so saving has to create them.
    const std::string file = Path("sub/folder/users.xml");
    auto store = UserMappingStore::Instance(file);
    store->AddUser("Zoe");
    store->AddUser("adam");
    store->AddUser("ADAM"); // same record
    // Finds the record added as "Zoe"; the saved file below still shows the first spelling.
    store->SetMapping("zoe", "CORP\\zoe", "(from CVS)");
    ASSERT_TRUE(store->SaveUserMappings());
    EXPECT_EQ(store->Users().size(), 2u);

    const std::string text = core::ReadFile(file);
    // Searching backwards from position 0 can match only at the very start, so the declaration
    // must be the first thing in the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", 0), 0u) << text;
    // A plain byte comparison would put "Zoe" first, because capitals sort before small letters.
    EXPECT_LT(text.find("Name=\"adam\""), text.find("Name=\"Zoe\"")) << "ordered ignoring case";
    EXPECT_EQ(text.find("(from CVS)"), std::string::npos) << "the comment modifier is never written";
    // Written by rename: no temporary file is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("sub/folder"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "the file names people: only its owner reads it";

    // Built directly and not through Instance, so it starts without records and what it returns
    // must have come from the file. It loads from a path other than its own.
    auto other = std::make_shared<UserMappingStore>(Path("copy.xml"));
    ASSERT_TRUE(other->LoadUserMappings(file));
    std::string mapped;
    std::string modifier;
    other->GetMapping("ZOE", mapped, modifier);
    EXPECT_EQ(mapped, "CORP\\zoe");
    EXPECT_EQ(modifier, "");
}

TEST_F(UserMappingStoreTest, GetMappingFallsBackToTheIdentityAndDropsTheFlagMarker) {
    auto store = std::make_shared<UserMappingStore>(Path("m.xml"));
    store->AddUser("empty");
    store->SetMapping("flagged", "*CORP\\flagged*", "mod");
    struct Case {
        const char* Identity;
        const char* Mapped;
        const char* Modifier;
    };
    // An unknown author falls back to its own name, while a known one with an empty mapping
    // returns the empty mapping. The asterisks around the flagged name are removed.
    const Case cases[] = {{"nobody", "nobody", ""}, {"empty", "", ""}, {"FLAGGED", "CORP\\flagged", "mod"}};
    for (const auto& c : cases) {
        // Both outputs start with a value that no case expects, so a result that was not written,
        // even an empty one, is noticed.
        std::string mapped = "x";
        std::string modifier = "x";
        store->GetMapping(c.Identity, mapped, modifier);
        EXPECT_EQ(mapped, c.Mapped) << c.Identity;
        EXPECT_EQ(modifier, c.Modifier) << c.Identity;
    }
}

TEST_F(UserMappingStoreTest, LoadingKeepsTheLastOfDuplicatesAndAMissingFileIsNoError) {
    const std::string file = Path("dup.xml");
    Write(file, FileWith(User("amy", "CORP\\first") + User("AMY", "CORP\\second")));
    auto store = std::make_shared<UserMappingStore>(file);
    // A missing file gives false and no exception, and the same store can still load its own file
    // afterwards.
    EXPECT_FALSE(store->LoadUserMappings(Path("missing.xml")));
    ASSERT_TRUE(store->LoadUserMappings());
    ASSERT_EQ(store->Users().size(), 1u);
    // The names differ just in case, so both lines mean one record, and the later line wins.
    EXPECT_EQ(store->Users().front().MappedIdentity(), "CORP\\second");
}

TEST_F(UserMappingStoreTest, ABrokenFileIsAnErrorNamingTheFileAndTheLine) {
    struct Case {
        const char* Name;
        std::string Text;
        const char* Expected;
    };
    const Case cases[] = {
        {"malformed XML",
         "<?xml version=\"1.0\"?>\n<UserMappings>\n  <User Name=\"a\" MappedName= />\n</UserMappings>\n",
         "line 3"},
        {"a missing attribute", FileWith(User("a", "") + "  <User Name=\"b\" MappedName=\"\" />\n"),
         "line 4"},
        {"a flag that is no flag", FileWith(User("a", "", "maybe")), "line 3"},
    };
    for (const auto& c : cases) {
        const std::string file = Path("broken.xml");
        Write(file, c.Text);
        // The cases share one path, so each gets a new store rather than the shared one from
        // Instance.
        auto store = std::make_shared<UserMappingStore>(file);
        try {
            store->LoadUserMappings();
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const MigrationException& failure) {
            const std::string message = failure.what();
            EXPECT_NE(message.find(file), std::string::npos) << c.Name << ": " << message;
            EXPECT_NE(message.find(c.Expected), std::string::npos) << c.Name << ": " << message;
        }
        // The second case has a good record before the broken one, so an empty store shows that
        // loading takes over all records or none.
        EXPECT_TRUE(store->Users().empty()) << c.Name << ": a broken file changes no record";
    }
}

TEST_F(UserMappingStoreTest, OneStorePerFileSoSessionsNeverShareOwners) {
    core::CreateDirectories(Path("a"));
    auto first = UserMappingStore::Instance(Path("a/users.xml"));
    // Another spelling of the same path, which must lead to the same store.
    auto same = UserMappingStore::Instance(Path("a/../a/./users.xml"));
    auto other = UserMappingStore::Instance(Path("b/users.xml"));
    EXPECT_EQ(first, same);
    EXPECT_NE(first, other);
    first->SetMapping("ann", "CORP\\ann", "");
    std::string mapped;
    std::string modifier;
    other->GetMapping("ann", mapped, modifier);
    // The mapping was set in the first store, so this one knows nothing of "ann" and falls back to
    // the name.
    EXPECT_EQ(mapped, "ann");
    // The slash in the session id is encoded as %2F, so the id remains a single file name and does
    // not name a folder.
    EXPECT_EQ(UserMappingStore::DefaultFilePath("/cfg", "svn/1"), "/cfg/svn%2F1.users.xml");
    EXPECT_EQ(UserMappingStore::ResolveFilePath("/cfg", "s", ""), "/cfg/s.users.xml");
    EXPECT_EQ(UserMappingStore::ResolveFilePath("/cfg", "s", "maps/u.xml"), "/cfg/maps/u.xml")
        << "a relative setting is taken from the configuration's folder, not the current one";
    EXPECT_EQ(UserMappingStore::ResolveFilePath("/cfg", "s", "/abs/u.xml"), "/abs/u.xml");
}

TEST(UserMappingFormTest, ReviewEditsCopiesAndOnlyOkHandsThemBack) {
    IdentityInfo ann("ann");
    ann.SetMappedIdentity("ann");
    ann.SetChanged(true);
    IdentityInfo bob("bob");
    bob.SetMappedIdentity("CORP\\bob");
    bob.SetChanged(true);

    struct Case {
        const char* Name;
        std::function<bool(core::ListReview&)> Review;
        std::vector<core::PromptAnswer> Answers;
        bool ExpectedOk;
        const char* AnnMapped;
        bool AnnChanged;
        bool BobChanged;
    };
    // In a review row, index 1 is the mapped name and index 4 the Changed flag as text. In the
    // first case the edit clears ann's flag, but bob's is still set, so closing raises a question
    // and takes the queued Yes. The second case clears both flags and needs no answer. In the last
    // one the edit is discarded along with the copy.
    const Case cases[] = {
        {"editing a mapped name clears its Changed; Yes closes with one still changed",
         [](core::ListReview& r) {
             r.Rows[0][1] = "CORP\\ann";
             return true;
         },
         {core::PromptAnswer::Yes},
         true,
         "CORP\\ann",
         false,
         true},
        {"clearing Changed by hand closes without a question",
         [](core::ListReview& r) {
             r.Rows[0][4] = "False";
             r.Rows[1][4] = "False";
             return true;
         },
         {},
         true,
         "ann",
         false,
         false},
        {"cancel hands nothing back",
         [](core::ListReview& r) {
             r.Rows[0][1] = "CORP\\other";
             return false;
         },
         {},
         false,
         "ann",
         true,
         true},
    };
    for (const auto& c : cases) {
        // A new prompt for each case, filled before ShowDialog runs, because the dialog takes its
        // replies from this queue.
        core::ScriptedUserPrompt prompt;
        prompt.PushReview(c.Review);
        for (auto answer : c.Answers) {
            prompt.PushAnswer(answer);
        }
        UserMappingForm form(prompt);
        form.SetUsers({ann, bob});
        EXPECT_EQ(form.ShowDialog(), c.ExpectedOk) << c.Name;
        EXPECT_EQ(form.Users()[0].MappedIdentity(), c.AnnMapped) << c.Name;
        EXPECT_EQ(form.Users()[0].Changed(), c.AnnChanged) << c.Name;
        EXPECT_EQ(form.Users()[1].Changed(), c.BobChanged) << c.Name;
        // Nothing may be left over: an unused answer would mean that an expected question was not
        // asked.
        EXPECT_EQ(prompt.Remaining(), 0u) << c.Name;
    }
}

TEST(UserMappingFormTest, NoToCloseAnywayShowsTheReviewAgain) {
    IdentityInfo ann("ann");
    ann.SetChanged(true);
    core::ScriptedUserPrompt prompt;
    // Accepts the list without an edit while ann is still marked as changed, which leads to the
    // question answered with No below.
    prompt.PushReview([](core::ListReview&) { return true; });
    prompt.PushAnswer(core::PromptAnswer::No);
    prompt.PushReview([](core::ListReview& r) {
        // The second review must show the record still marked. Clearing the flag here lets the
        // dialog close without another question, so one answer is enough for the whole test.
        EXPECT_EQ(r.Rows[0][4], "True");
        r.Rows[0][4] = "False";
        return true;
    });
    UserMappingForm form(prompt);
    form.SetUsers({ann});
    EXPECT_TRUE(form.ShowDialog());
    EXPECT_FALSE(form.Users()[0].Changed());
    EXPECT_EQ(prompt.Remaining(), 0u);
}

} // namespace
} // namespace vantrel::framework
