#include "LogReading.h"

#include "framework/PathMatcher.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::framework::testing {
namespace {

using toolkit::MigrationException;

class PathCleaning : public ::testing::Test {
protected:
    void SetUp() override { m_log = SessionMessageLog::Open(m_folder.Path(), "cleaning", {}); }
    void TearDown() override { m_log->Close(); }

    std::vector<LoggedMessage> Messages() const { return ReadMessages(m_log->MessagesPath()); }

    core::TemporaryFolder m_folder;
    std::shared_ptr<SessionMessageLog> m_log;
};

// Every repair, with what the server path becomes. The local path (the same path without "$/")
// must be repaired alike, so that a file lands where the workspace maps its server path.
TEST_F(PathCleaning, EveryRepairOfAServerPathAndItsLocalMirror) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"valid path unchanged", "$/p/src/main.c", "$/p/src/main.c"},
        {"invalid characters", "$/p/a:b*c?d|e<f>g\"h;i\\j.txt", "$/p/a_b_c_d_e_f_g_h_i_j.txt"},
        {"tab kept by the comment cleaner, refused in a path", "$/p/a\tb", "$/p/a_b"},
        {"control characters removed",
         "$/p/a\x01"
         "b\x1f",
         "$/p/ab"},
        {"trailing blank padded", "$/p/name ", "$/p/name_"},
        {"trailing blanks after a dot", "$/p/name.  ", "$/p/name.__"},
        {"trailing dot removed", "$/p/dir./f.txt", "$/p/dir/f.txt"},
        {"dot after a blank", "$/p/a ./f", "$/p/a_/f"},
        {"segment of dots", "$/p/.../f", "$/p/_/f"},
        {"parent reference", "$/p/../f", "$/p/_/f"},
        {"device name", "$/p/COM1", "$/p/COM1_"},
        {"device name with extension", "$/p/lpt9.log", "$/p/lpt9_.log"},
        {"device name in every segment", "$/p/com2/Com3.c", "$/p/com2_/Com3_.c"},
        {"not a device name", "$/p/com0/com10", "$/p/com0/com10"},
        {"reserved base name", "$/p/CON", "$/p/CON_"},
        {"reserved base name with extension", "$/p/con.txt", "$/p/con_.txt"},
        {"reserved base name with a blank before the dot", "$/p/aux .c", "$/p/aux_ .c"},
        {"reserved base names in every segment", "$/p/Nul/prn/aux.h", "$/p/Nul_/prn_/aux_.h"},
        {"longer names are not reserved", "$/p/console/nullable", "$/p/console/nullable"},
        {"short-name form", "$/p/PROGRA~1/x", "$/p/PROGRA_1/x"},
        {"short-name form with extension", "$/p/AB~2.TXT", "$/p/AB_2.TXT"},
        {"long base is no short name", "$/p/LONGERNAME~1", "$/p/LONGERNAME~1"},
        {"tilde without digits", "$/p/a~b", "$/p/a~b"},
        {"two dots is no short name", "$/p/a.b~1.c", "$/p/a.b~1.c"},
        {"leading dollar", "$/p/$tf/x", "$/p/_$tf/x"},
        {"leading dollar in the first segment", "$/$p/x", "$/_$p/x"},
        {"empty segments dropped when rebuilt", "$/p//a ", "$/p/a_"},
        {"several repairs in order", "$/p/con./x:y ", "$/p/con_/x_y_"},
    };
    for (const Case& test : cases) {
        const std::string input = test.input;
        EXPECT_EQ(PathMatcher::CleanServerPath(input, "/ws/" + input.substr(2), false, m_log.get(), false),
                  test.expected)
            << test.name;
        EXPECT_EQ(PathMatcher::CleanLocalPath(input.substr(2)), std::string(test.expected).substr(2))
            << test.name;
    }
}

TEST_F(PathCleaning, EachRepairIsReportedOnceNamingBothPaths) {
    EXPECT_EQ(PathMatcher::CleanServerPath("$/p/a:b", "", false, m_log.get(), false), "$/p/a_b");
    EXPECT_EQ(PathMatcher::CleanServerPath("$/p/a:b", "", false, m_log.get(), false), "$/p/a_b");
    EXPECT_EQ(PathMatcher::CleanServerPath("$/p/ok", "", false, m_log.get(), false), "$/p/ok");
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, "Warning");
    EXPECT_EQ(messages[0].Phase, "Analysis");
    EXPECT_NE(messages[0].Text.find("\"$/p/a:b\""), std::string::npos) << messages[0].Text;
    EXPECT_NE(messages[0].Text.find("\"$/p/a_b\""), std::string::npos) << messages[0].Text;
}

TEST_F(PathCleaning, LengthLimitsCountUtf16UnitsOfTheRepairedPath) {
    const std::string prefix = "$/p/";
    auto path = [&](std::size_t units, std::string_view tail = "") {
        return prefix + std::string(units - prefix.size() - tail.size(), 'f') + std::string(tail);
    };
    struct Case {
        const char* name;
        std::string server;
        bool isFolder;
        bool tooLong;
    };
    const Case cases[] = {
        {"file at the limit", path(258), false, false},
        {"file one over", path(259), false, true},
        {"folder at the limit", path(247), true, false},
        {"folder one over", path(248), true, true},
        // "é" is two bytes but one unit; a character past U+FFFF is four bytes and two units.
        {"two-byte characters count once", path(257) + "\xc3\xa9", false, false},
        {"astral characters count twice", path(257) + "\xf0\x9f\x98\x80", false, true},
        // The repair makes it longer: "con" becomes "con_".
        {"repair pushes it over", path(258, "/con"), false, true},
    };
    for (const Case& test : cases) {
        if (test.tooLong) {
            EXPECT_THROW(PathMatcher::CleanServerPath(test.server, "", test.isFolder, m_log.get(), false),
                         MigrationException)
                << test.name;
            EXPECT_NO_THROW(PathMatcher::CleanServerPath(test.server, "", test.isFolder, m_log.get(), true))
                << test.name;
        } else {
            EXPECT_NO_THROW(PathMatcher::CleanServerPath(test.server, "", test.isFolder, m_log.get(), false))
                << test.name;
        }
    }
}

TEST_F(PathCleaning, ALongPathIsLoggedAsAnErrorAndKeptWhenDropping) {
    const std::string server = "$/p/" + std::string(255, 'x');
    try {
        PathMatcher::CleanServerPath(server, "", false, m_log.get(), false);
        FAIL() << "an over-long path was accepted";
    } catch (const MigrationException& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find(server), std::string::npos);
        EXPECT_NE(text.find("258"), std::string::npos);
        EXPECT_NE(text.find(" 1 characters"), std::string::npos) << text;
    }
    EXPECT_EQ(PathMatcher::CleanServerPath(server, "", false, m_log.get(), true), server);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << "logged once per text";
    EXPECT_EQ(messages[0].Type, "Error");
    EXPECT_EQ(messages[0].Context, server);
}

TEST_F(PathCleaning, TheLocalPathIsMeasuredAsRepaired) {
    const std::string root = "/" + std::string(240, 'w');
    // Short on the server, over the limit in the workspace.
    EXPECT_THROW(PathMatcher::CleanServerPath("$/p/0123456789abcdef", root + "/p/0123456789abcdef", false,
                                              m_log.get(), false),
                 MigrationException);
    // 258 units as given, 259 once "nul" becomes "nul_" in the workspace as on the server.
    const std::string tail = "/p/" + std::string(258 - 240 - 1 - 3 - 4, 'n') + "/nul";
    ASSERT_EQ(root.size() + tail.size(), 258u);
    try {
        PathMatcher::CleanServerPath("$" + tail, root + tail, false, m_log.get(), false);
        FAIL() << "the repaired local path was not measured";
    } catch (const MigrationException& failure) {
        EXPECT_NE(std::string(failure.what()).find(root + tail + "_"), std::string::npos) << failure.what();
    }
}

TEST_F(PathCleaning, CommentsLoseControlCharactersOnly) {
    static constexpr char bytes[] = "line\0one\tand\r\ntwo\x07\xff\xcd\xb8 caf\xc3\xa9";
    const std::string raw(bytes, sizeof bytes - 1);
    const std::string cleaned = PathMatcher::CleanComment(raw, m_log.get(), "Removed {0} from: {1}");
    EXPECT_EQ(cleaned, "lineone\tand\r\ntwo caf\xc3\xa9");
    // The same text again is cleaned alike but not logged again.
    EXPECT_EQ(PathMatcher::CleanComment(raw, m_log.get(), "Removed {0} from: {1}"), cleaned);
    EXPECT_EQ(PathMatcher::CleanComment("", m_log.get(), "x"), "");
    EXPECT_EQ(PathMatcher::CleanComment("plain", m_log.get(), "x"), "plain");

    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, "Warning");
    EXPECT_EQ(messages[0].Context, "");
    // Each code once, in order; the original text is shown with its unprintable characters escaped.
    EXPECT_EQ(messages[0].Text.substr(0, messages[0].Text.find(" from:")),
              "Removed U+0000, U+0007, 0xFF, U+0378");
    EXPECT_NE(messages[0].Text.find("line\\u0000one"), std::string::npos) << messages[0].Text;
    EXPECT_EQ(PathMatcher::CleanCommentText(raw), cleaned);
}

TEST(PathCleaningWithoutLog, WorksWithoutAMessageLog) {
    EXPECT_EQ(PathMatcher::CleanServerPath("$/p/a|b", "", false, nullptr, false), "$/p/a_b");
    EXPECT_EQ(PathMatcher::CleanComment(std::string("a\0b", 3), nullptr, "{0}"), "ab");
}

} // namespace
} // namespace vantrel::framework::testing
