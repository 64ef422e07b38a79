/*
 * Checks the parser and writer for connection strings, and the database path that is resolved
 * through them. Text goes in through the constructor, values come out by keyword in any case or
 * synonym, and ToString has to give text that reads back to the same entries. Broken text throws,
 * or gives an empty optional from TryParse.
 */
#include "platform/toolkit/ConnectionStringBuilder.h"
#include "platform/toolkit/DataAccessManager.h"

#include <gtest/gtest.h>

using namespace vantrel::toolkit;

TEST(ConnectionStringBuilder, ReadsKeywordsInAnyCaseWithTheirSynonyms) {
    struct Case {
        const char* Text;
        const char* Keyword;
        const char* Value;
    };
    // The odd rows fix the grammar: a doubled equals sign stands for one inside a keyword, a
    // doubled quote for one inside a quoted value, blanks survive only within quotes, empty
    // segments are skipped, and of two synonyms for one keyword the later wins.
    const Case cases[] = {
        {"Data Source=sql01", "data source", "sql01"},
        {"SERVER = sql01 ; Database=runs", ConnectionStringBuilder::DataSource, "sql01"},
        {"server=sql01;Database=runs", ConnectionStringBuilder::InitialCatalog, "runs"},
        {"Address=sql02", "Server", "sql02"},
        {"uid=migrator", ConnectionStringBuilder::UserId, "migrator"},
        {"PWD='a;b=c'", ConnectionStringBuilder::Password, "a;b=c"},
        {"Password=\"say \"\"hi\"\"\"", "pwd", "say \"hi\""},
        {"Password=' padded '", "password", " padded "},
        {"Trusted_Connection=yes", ConnectionStringBuilder::IntegratedSecurityKeyword, "yes"},
        {"Connection Timeout=30", ConnectionStringBuilder::ConnectTimeoutKeyword, "30"},
        {"file = /var/lib/v.db", "File", "/var/lib/v.db"},
        {"a==b=1", "a=b", "1"},
        {"Server=one;Server=two", "Data Source", "two"},
        {";;Server=one;;", "Data Source", "one"},
        {"Application Name=setwright", "application name", "setwright"},
    };
    for (const Case& c : cases) {
        const ConnectionStringBuilder builder(c.Text);
        EXPECT_EQ(builder.Get(c.Keyword), c.Value) << c.Text;
    }
}

TEST(ConnectionStringBuilder, RefusesBrokenTextNamingItWithoutThePassword) {
    for (const char* text : {"Server", "Server=a;junk", "=value", "Password='open", "Password='x' y",
                             "Password=secret1;Server"}) {
        try {
            ConnectionStringBuilder builder(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ConnectionStringException& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("connection string"), std::string::npos) << message;
            // Parsing fails at the last segment, after the password has been read, so the message
            // must not quote the text as a whole.
            EXPECT_EQ(message.find("secret1"), std::string::npos) << message;
        }
        EXPECT_FALSE(ConnectionStringBuilder::TryParse(text).has_value()) << text;
    }
}

TEST(ConnectionStringBuilder, WritesBackWhatItReadsAndKeepsUnknownKeywords) {
    ConnectionStringBuilder builder("Data Source=sql01;Application Name=set wright;Pooling=false");
    // Set finds the entry through its synonym and changes it in place, so the output keeps the
    // spelling "Data Source" and its first position.
    builder.Set("server", "sql02");
    builder.Set(ConnectionStringBuilder::Password, "p;w'd");
    // Turning off a keyword that was not there adds no entry, as the expected text shows.
    builder.SetIntegratedSecurity(false);
    builder.SetConnectTimeout(5);
    EXPECT_EQ(builder.ToString(), "Data Source=sql02;Application Name=set wright;Pooling=false;"
                                  "Password=\"p;w'd\";Connect Timeout=5");
    const ConnectionStringBuilder reread(builder.ToString());
    EXPECT_EQ(reread.Entries(), builder.Entries());
    EXPECT_EQ(reread.ConnectTimeout(), 5);

    // Values that would be cut, trimmed or misread if written without suitable quoting.
    for (const char* value : {"plain", "", " lead", "semi;colon", "both'\"quotes", "a=b"}) {
        ConnectionStringBuilder one;
        one.Set("Password", value);
        EXPECT_EQ(ConnectionStringBuilder(one.ToString()).Get("Password"), value) << one.ToString();
    }
}

TEST(ConnectionStringBuilder, ReadsIntegratedSecurityAndTimeout) {
    EXPECT_TRUE(ConnectionStringBuilder("Integrated Security=SSPI").IntegratedSecurity());
    EXPECT_TRUE(ConnectionStringBuilder("integrated security=True").IntegratedSecurity());
    EXPECT_FALSE(ConnectionStringBuilder("Integrated Security=false").IntegratedSecurity());
    EXPECT_FALSE(ConnectionStringBuilder("").IntegratedSecurity());
    // A timeout that is not a number reads as absent instead of throwing.
    EXPECT_EQ(ConnectionStringBuilder("Connect Timeout=abc").ConnectTimeout(), std::nullopt);
    EXPECT_EQ(ConnectionStringBuilder("").ConnectTimeout(), std::nullopt);
}

TEST(ResolveDatabaseSettings, TakesTheFileKeywordThroughTheBuilder) {
    EXPECT_EQ(ResolveDatabaseSettings("", "", "", "FILE='my;run.db'", "/configs").FilePath,
              "/configs/my;run.db");
    // Data Source is not taken as a file, even when it looks like a path, so the name is used.
    EXPECT_EQ(ResolveDatabaseSettings("", "", "runs", "Data Source=/x.db", "/configs").FilePath,
              "/configs/runs.db");
    // Broken text throws although a usable name is given; falling back to it would open a
    // different database without a word.
    EXPECT_THROW(ResolveDatabaseSettings("", "", "runs", "File='open", "/configs"),
                 ConnectionStringException);
}
