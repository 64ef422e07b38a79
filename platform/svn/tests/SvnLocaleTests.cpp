#include "platform/svn/testing/SvnTestSupport.h"

#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnUrl.h"

#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

using namespace vantrel;
using namespace vantrel::svn;

// A migration service often runs without any locale: libsvn must then still read, list and
// fetch files whose names are not ASCII, since it is never handed a local file name to convert.
TEST(SvnLocaleTest, NonAsciiNamesWorkUnderTheCLocale) {
    ::setenv("LC_ALL", "C", 1);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    test::TestRepository repository("history.dump");
    repository.WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
    test::SvnServer server(repository); // started under LC_ALL=C as well
    const std::string name = "\xC3\x9Cn\xC3\xAF"
                             "code \xC3\x9F.txt";

    for (const std::string& root : {repository.FileUrl(), server.Url()}) {
        SvnClient client(MakeClientOptions("alice", "secret"));
        std::string url = JoinUrl(root, "trunk/" + name);
        EXPECT_EQ(client.CatToString(url, Revision::Number(2)), "umlaut\n") << root;

        core::TemporaryFolder folder;
        std::string local = folder.Path() + "/" + name;
        client.CatToFile(url, Revision::Head(), local);
        EXPECT_EQ(core::ReadFile(local), "umlaut\n") << root;

        bool listed = false;
        for (const ListEntry& entry : client.GetList(JoinUrl(root, "trunk"), Revision::Number(2)))
            listed = listed || (entry.Name == name && entry.Url == url);
        EXPECT_TRUE(listed) << root;

        LogOptions options;
        options.ChangedPaths = true;
        options.Ranges = {{Revision::Number(2), Revision::Number(2)}};
        EXPECT_EQ(client.GetLog(root, options).at(0).ChangedPaths.back().Path, "/trunk/" + name) << root;
        EXPECT_EQ(client.GetInfo(url, Revision::Head()).RepositoryPath, "/trunk/" + name) << root;
    }
    std::setlocale(LC_ALL, "C");
}
