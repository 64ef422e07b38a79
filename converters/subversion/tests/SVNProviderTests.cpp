// The endpoint's element, its URLs, the repository-root check and property reads.

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/tests/SubversionTestSupport.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::converters::subversion {
namespace {

TEST(SVNProviderXmlTest, TheEndpointElementIsReadFromTheSourceElementOrItsSvnChild) {
    struct Row {
        const char* What;
        const char* Xml;
    };
    // Three spellings of the same endpoint. In the second, the Source element carries a different
    // Server attribute, and the SVN child must win over it.
    const Row rows[] = {
        {"an SVN element",
         "<SVN><Server> svn://host/repo </Server><User>alice</User><Password> p w </Password>"
         "<WorkingDirectory>/w</WorkingDirectory><DownloadCacheDirectory>/c</DownloadCacheDirectory>"
         "</SVN>"},
        {"an SVN element inside the source element",
         "<Source Server=\"svn://other/x\"><SVN><Server>svn://host/repo</Server><User>alice</User>"
         "<Password> p w </Password><WorkingDirectory>/w</WorkingDirectory>"
         "<DownloadCacheDirectory>/c</DownloadCacheDirectory></SVN></Source>"},
        {"the fields in the source element, the server as its attribute",
         "<Source Server=\"svn://host/repo\"><User>alice</User><Password> p w </Password>"
         "<WorkingDirectory>/w</WorkingDirectory><DownloadCacheDirectory>/c</DownloadCacheDirectory></"
         "Source>"},
    };
    for (const Row& row : rows) {
        auto provider = SVNProvider::FromXml(row.Xml);
        // The first row has blanks around the server, which are trimmed, while the blanks around
        // the password two lines below are kept because they may belong to it.
        EXPECT_EQ(provider->Server(), "svn://host/repo") << row.What;
        EXPECT_EQ(provider->User(), "alice") << row.What;
        EXPECT_EQ(provider->Password(), " p w ") << row.What << ": a password is taken as written";
        EXPECT_EQ(provider->WorkingDirectory(), "/w") << row.What;
        EXPECT_EQ(provider->DownloadCacheDirectory(), "/c") << row.What;
        EXPECT_FALSE(provider->IgnoreKeywordSubstitution()) << row.What;

        // Writing and reading again must give the same text, so saving a configuration repeatedly
        // does not change it. The password's outer blanks are checked again because XML handling
        // easily drops them.
        auto again = SVNProvider::FromXml(provider->ToXml());
        EXPECT_EQ(again->ToXml(), provider->ToXml()) << row.What;
        EXPECT_EQ(again->Server(), "svn://host/repo") << row.What;
        EXPECT_EQ(again->Password(), " p w ") << row.What;
    }
    // Broken XML and empty text give the same exception type. The item serializer differs there:
    // it answers empty text with std::invalid_argument.
    EXPECT_THROW(SVNProvider::FromXml("<SVN><Server>svn://host/repo</SVN>"), toolkit::MigrationException);
    EXPECT_THROW(SVNProvider::FromXml(""), toolkit::MigrationException);
}

TEST(SVNProviderUrlTest, RepositoryPathsBecomeEscapedUrlsBelowTheServer) {
    struct Row {
        const char* What;
        const char* Server;
        const char* Path;
        const char* Url;
    };
    // A path is escaped byte by byte in UTF-8: a blank becomes %20, # becomes %23 and é, two
    // bytes, becomes %C3%A9. A URL at or below Server is recognised and kept, so its %20 is not
    // escaped again to %2520. The match ends at a whole name: repo2 is not below repo, so that URL
    // is treated as a path and its double slash shrinks to one.
    const Row rows[] = {
        {"a plain path", "svn://host/repo", "/trunk/a.txt", "svn://host/repo/trunk/a.txt"},
        {"no leading separator", "svn://host/repo", "trunk/a.txt", "svn://host/repo/trunk/a.txt"},
        {"a server with a trailing separator", "svn://host/repo/", "/trunk", "svn://host/repo/trunk"},
        {"the root marker", "svn://host/repo", "^/trunk/a.txt", "svn://host/repo/trunk/a.txt"},
        {"blanks and a hash", "svn://host/repo", "/trunk/a b#1.txt", "svn://host/repo/trunk/a%20b%231.txt"},
        {"non-ASCII letters", "http://host/svn/repo", "/trunk/d\u00e9j\u00e0 vu/na\u00efve.txt",
         "http://host/svn/repo/trunk/d%C3%A9j%C3%A0%20vu/na%C3%AFve.txt"},
        {"user info and a port", "svn+ssh://bob@host:2222/srv/repo", "/trunk/x y",
         "svn+ssh://bob@host:2222/srv/repo/trunk/x%20y"},
        {"a local repository", "file:///srv/repo", "/trunk/a b", "file:///srv/repo/trunk/a%20b"},
        {"a URL below the server", "svn://host/repo", "svn://host/repo/trunk/a%20b",
         "svn://host/repo/trunk/a%20b"},
        {"the server's own URL", "svn://host/repo", "svn://host/repo", "svn://host/repo"},
        {"a sibling repository's URL is a path", "svn://host/repo", "svn://host/repo2/x",
         "svn://host/repo/svn:/host/repo2/x"},
        // libsvn answers with canonical URLs; Server is as the user wrote it.
        {"a server spelt in capitals", "SVN://Example.COM/repo", "svn://example.com/repo/trunk/a%20b",
         "svn://example.com/repo/trunk/a%20b"},
        {"a server with its default port", "svn://host:3690/repo", "svn://host/repo/trunk",
         "svn://host/repo/trunk"},
        {"a server with an escaped letter", "svn://host/re%70o", "svn://host/repo/trunk/x",
         "svn://host/repo/trunk/x"},
        {"a canonical URL of another repository", "SVN://Example.COM/repo", "svn://example.com/repo2/x",
         "svn://example.com/repo/svn:/example.com/repo2/x"},
    };
    for (const Row& row : rows) {
        // These providers are not opened, so paths are joined to Server as given; once a
        // repository is open its root is used instead.
        SVNProvider provider;
        provider.SetServer(row.Server);
        EXPECT_EQ(provider.BuildItemUri(row.Path), row.Url) << row.What;
    }
    SVNProvider provider;
    provider.SetServer("svn://host/repo");
    // Refused although /trunk/../../etc could be worked out: a path with steps upwards might leave
    // the repository.
    EXPECT_THROW(provider.BuildItemUri("/trunk/../../etc"), svn::SvnArgumentException);
    provider.SetServer("");
    // With no server there is nothing to join to, and a bare path must not pass for a URL.
    EXPECT_THROW(provider.BuildItemUri("/trunk"), toolkit::MigrationException);
}

// The tests below read the repository without changing it, so one copy loaded per suite is enough.
class SVNProviderRepositoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_repository = new test::TestRepository("endpoint.dump"); }
    static void TearDownTestSuite() {
        delete s_repository;
        s_repository = nullptr;
    }
    static test::TestRepository* s_repository;
};

test::TestRepository* SVNProviderRepositoryTest::s_repository = nullptr;

TEST_F(SVNProviderRepositoryTest, TheRootCheckAcceptsTheRootWithOrWithoutItsSeparatorAndRefusesAFolder) {
    struct Row {
        const char* What;
        std::string Server;
        // What Server() must return after the check: a trailing separator is dropped, and a folder
        // stays a folder instead of being replaced by the root.
        std::string StoredServer;
        bool IsRoot;
    };
    const std::string root = s_repository->FileUrl();
    const Row rows[] = {
        {"the root", root, root, true},
        {"the root with a trailing separator", root + "/", root, true},
        {"a folder of the repository", root + "/trunk", root + "/trunk", false},
        {"a folder with a trailing separator", root + "/trunk/", root + "/trunk", false},
    };
    for (const Row& row : rows) {
        SVNProvider provider;
        provider.SetServer(row.Server);
        // A recognisable old value shows that the check really writes its output. It does so when
        // the answer is false as well, so a caller can tell the user the right root.
        std::string rootUrl = "stale";
        EXPECT_EQ(provider.CheckServerIsRepositoryRoot(rootUrl), row.IsRoot) << row.What;
        EXPECT_EQ(rootUrl, root) << row.What;
        EXPECT_EQ(provider.Server(), row.StoredServer) << row.What;
    }
}

TEST_F(SVNProviderRepositoryTest, PathsJoinTheRootOnceTheRepositoryIsOpenAlsoWhenServerIsAFolder) {
    // Repository paths are root-relative: with Server below the root (the root check overridden)
    // a path joined to Server would name nothing.
    SVNProvider provider;
    provider.SetServer(s_repository->FileUrl() + "/trunk");
    provider.OpenRepository();
    EXPECT_EQ(provider.RepositoryRootUri(), s_repository->FileUrl());
    // Server already ends in /trunk. Joined to it, the path would become /trunk/trunk/a.txt;
    // joined to the root it names the file.
    EXPECT_EQ(provider.BuildItemUri("/trunk/a.txt"), s_repository->FileUrl() + "/trunk/a.txt");
    EXPECT_EQ(provider.RepositoryUuid(), "3d2c1b0a-5e4f-4a7b-8c9d-0e1f2a3b4c5d");
}

TEST_F(SVNProviderRepositoryTest, AClientInUseOutlivesANewUserOrPasswordOfTheEndpoint) {
    SVNProvider provider;
    provider.SetServer(s_repository->FileUrl());
    // The shared pointer keeps this client alive when the endpoint lets go of its own copy, so a
    // request still running on another thread would not lose it.
    const std::shared_ptr<svn::SvnClient> client = provider.Client();
    provider.SetUser("someone");
    provider.SetPassword("else");
    // The endpoint made new clients; the one in use is still whole.
    EXPECT_EQ(client->GetHeadRevision(s_repository->FileUrl()),
              provider.Client()->GetHeadRevision(s_repository->FileUrl()));
    // Comparing addresses is sound because the old client is still held here; its memory cannot
    // have been reused for the new one.
    EXPECT_NE(provider.Client(), client);
}

TEST(SVNProviderCacheTest, TheCachePathNeverAsksTheNetworkBeforeTheRepositoryIsOpen) {
    SVNProvider provider;
    provider.SetServer("svn://127.0.0.1:1/nothing-listens-here");
    provider.SetDownloadCacheDirectory("/tmp/cache");
    // An empty path means that no cache location is known yet. The server address answers nobody,
    // so a connection attempt would end in an error instead of this result.
    EXPECT_EQ(provider.GetCacheFilePath("trunk/a.txt", "1", nullptr), "");
    // Shows that the address really fails, so the empty path above came without contacting it.
    EXPECT_THROW(provider.OpenRepository(), toolkit::MigrationException);
}

TEST_F(SVNProviderRepositoryTest, TheRootCheckOfAMissingRepositoryNamesTheServer) {
    SVNProvider provider;
    provider.SetServer(s_repository->FileUrl() + "-missing");
    std::string rootUrl = "stale";
    try {
        provider.CheckServerIsRepositoryRoot(rootUrl);
        FAIL() << "no repository there";
    } catch (const toolkit::MigrationException& failure) {
        EXPECT_NE(std::string(failure.what()).find(s_repository->FileUrl() + "-missing"), std::string::npos)
            << failure.what();
    }
    // The output is cleared even though the call throws, so a caller that catches the exception
    // does not go on with an old root.
    EXPECT_EQ(rootUrl, "");
}

TEST_F(SVNProviderRepositoryTest, APropertyIsReadAtARevisionAndAMissingOneGivesNoValue) {
    SVNProvider provider;
    provider.SetServer(s_repository->FileUrl());
    std::vector<svn::PropertyValue> values;
    // Depth::Empty asks for the named node alone; Depth::Infinity further down takes in everything
    // below /trunk.
    ASSERT_TRUE(provider.ReadProperty("/trunk/kw.txt", 2, "svn:keywords", svn::Depth::Empty, values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].RepositoryPath, "/trunk/kw.txt");
    EXPECT_EQ(values[0].Value, "Revision");

    // The same vector is passed again with one entry still in it. The size of 1 afterwards shows
    // that old results are replaced, not added to.
    ASSERT_TRUE(provider.ReadProperty("/trunk", 2, "svn:special", svn::Depth::Infinity, values));
    ASSERT_EQ(values.size(), 1u) << "only the link has it";
    EXPECT_EQ(values[0].RepositoryPath, "/trunk/link");

    // A missing node is an error, whereas nodes without the property are simply left out, like the
    // other files under /trunk above. Callers must handle the two cases separately.
    EXPECT_THROW(provider.ReadProperty("/trunk/kw.txt", 1, "svn:keywords", svn::Depth::Empty, values),
                 svn::SvnNotFoundException)
        << "the file does not exist at revision 1";
    // The test does not call OpenRepository itself, yet the UUID is available after the reads.
    EXPECT_EQ(provider.RepositoryUuid(), "3d2c1b0a-5e4f-4a7b-8c9d-0e1f2a3b4c5d");
}

} // namespace
} // namespace vantrel::converters::subversion
