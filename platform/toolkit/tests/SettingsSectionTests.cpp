/*
 * Checks how SettingsSection turns stored text into typed values, what it reports when the text
 * does not fit, and how it keeps its entries. The first two tests read the shared Sample values;
 * the last builds its own section to follow order, replacement and removal.
 */
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/SettingsSection.h"

#include <gtest/gtest.h>

using namespace vantrel::toolkit;

namespace {

// The constructor's text names the owner and is quoted in error messages, so the expected texts
// below depend on it. "TRUE" and " false " show that case and surrounding blanks do not matter for
// a boolean.
SettingsSection Sample() {
    SettingsSection settings("session 'svn1'");
    settings.SetValue("Flag", "TRUE");
    settings.SetValue("Off", " false ");
    settings.SetValue("Count", "42");
    settings.SetValue("Negative", "-7");
    settings.SetValue("Word", "yes");
    settings.SetValue("Huge", "99999999999");
    settings.SetValue("Mixed", "12abc");
    return settings;
}

} // namespace

TEST(SettingsSection, TypedReadsAndDefaults) {
    SettingsSection settings = Sample();
    EXPECT_TRUE(settings.GetBool("Flag", false));
    EXPECT_FALSE(settings.GetBool("Off", true));
    // The default is used only for a name that is absent; text that cannot be converted raises an
    // error.
    EXPECT_TRUE(settings.GetBool("Absent", true));
    EXPECT_EQ(settings.GetInt("Count", 0), 42);
    EXPECT_EQ(settings.GetInt("Negative", 0), -7);
    EXPECT_EQ(settings.GetInt("Absent", 600), 600);
    // 99999999999 is above 2147483647, the largest 32-bit value, so the same entry reads well here
    // and fails with GetInt below.
    EXPECT_EQ(settings.GetInt64("Huge", 0), 99999999999);
    EXPECT_EQ(settings.GetValue("Word"), "yes");
    EXPECT_EQ(settings.GetValue("Absent", "fallback"), "fallback");
}

TEST(SettingsSection, WrongTypeNamesSettingValueAndOwner) {
    struct Case {
        const char* name;
        std::function<void(const SettingsSection&)> read;
        const char* expected;
    };
    const Case cases[] = {
        {"a word is not a boolean", [](const SettingsSection& s) { s.GetBool("Word", false); },
         "'Word' of session 'svn1' has the value 'yes'"},
        {"digits then letters are not a number", [](const SettingsSection& s) { s.GetInt("Mixed", 0); },
         "'Mixed' of session 'svn1' has the value '12abc'"},
        {"a number is not a boolean", [](const SettingsSection& s) { s.GetBool("Count", false); }, "'Count'"},
        {"too large for 32 bits", [](const SettingsSection& s) { s.GetInt("Huge", 0); }, "32-bit"},
    };
    SettingsSection settings = Sample();
    for (const auto& c : cases) {
        try {
            c.read(settings);
            // Reached only if the read did not throw; the loop then goes on to the other cases.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MigrationException& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(SettingsSection, SetKeepsOrderAndReplacesInPlace) {
    SettingsSection settings;
    settings.SetValue("B", "1");
    settings.SetValue("A", "2");
    // Setting B again overwrites "1" with "true" at index 0, so there are still two entries and A
    // stays second.
    settings.SetBool("B", true);
    ASSERT_EQ(settings.Entries().size(), 2u);
    EXPECT_EQ(settings.Entries()[0].Name, "B");
    EXPECT_EQ(settings.Entries()[0].Value, "true");
    EXPECT_TRUE(settings.Remove("B"));
    EXPECT_FALSE(settings.Has("B"));
}
