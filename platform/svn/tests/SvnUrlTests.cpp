/*
 * Pins down the text rules for repository URLs, without any server. Joining takes a plain path and
 * escapes it, while RepositoryPathOf goes the other way and returns the decoded path below the
 * root. Both work on canonical URLs, so trailing slashes make no difference, and input that is not
 * a URL or would leave its base is refused with SvnArgumentException.
 */
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnUrl.h"

#include <gtest/gtest.h>

using namespace vantrel::svn;

TEST(SvnUrlTest, JoinUrlEncodesEachSegmentAndKeepsTheServerPrefix) {
    struct Case {
        const char* name;
        std::string url;
        std::string path;
        std::string expected;
    };
    // The path is raw text, not already encoded: "/100%" becomes "/100%25", so a caller that
    // escapes first would get its escapes escaped again.
    const std::vector<Case> cases{
        {"a plain path", "svn://host/repo", "/trunk/a.txt", "svn://host/repo/trunk/a.txt"},
        {"without a leading slash", "svn://host/repo", "trunk", "svn://host/repo/trunk"},
        {"a trailing slash on the server", "svn://host/repo/", "/trunk", "svn://host/repo/trunk"},
        {"doubled separators collapse", "svn://host/repo", "trunk//b", "svn://host/repo/trunk/b"},
        {"spaces are escaped", "http://host/svn", "/My Docs/a b.txt", "http://host/svn/My%20Docs/a%20b.txt"},
        {"non-ASCII letters are escaped", "svn://host/repo",
         "/\xC3\x9C"
         "ber",
         "svn://host/repo/%C3%9Cber"},
        {"a percent sign is data, not an escape", "svn://host/repo", "/100%", "svn://host/repo/100%25"},
        {"a hash is data", "svn://host/repo", "/a#b", "svn://host/repo/a%23b"},
        {"user info is kept", "svn+ssh://joe@host/repo", "/trunk", "svn+ssh://joe@host/repo/trunk"},
        {"the root itself", "file:///srv/repo", "/", "file:///srv/repo"},
        {"the host is lower-cased and the default port dropped", "svn://HOST:3690/repo", "/x",
         "svn://host/repo/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinUrl(c.url, c.path), c.expected) << c.name;
}

TEST(SvnUrlTest, JoinUrlRefusesPathsThatWouldLeaveTheUrl) {
    // The explicit length 3 keeps the embedded NUL; built from the literal alone, the string would
    // end after "a".
    for (const std::string& path :
         std::vector<std::string>{"/trunk/../secret", "..", "./a", std::string("a\0b", 3)})
        EXPECT_THROW(JoinUrl("svn://host/repo", path), SvnArgumentException) << path;
    EXPECT_THROW(JoinUrl("not a url", "/a"), SvnArgumentException);
    EXPECT_THROW(CanonicalUrl("/srv/repo"), SvnArgumentException);
}

TEST(SvnUrlTest, RepositoryPathOfDecodesThePathBelowTheRoot) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x9Cber"
    // would read "be" as part of the escape.
    EXPECT_EQ(RepositoryPathOf("svn://host/repo", "svn://host/repo/My%20Docs/%C3%9Cber"), "/My Docs/\xC3\x9C"
                                                                                          "ber");
    EXPECT_EQ(RepositoryPathOf("svn://host/repo", "svn://host/repo"), "/");
    EXPECT_EQ(RepositoryPathOf("svn://host/repo/", "svn://host/repo/trunk/"), "/trunk");
    // A common text prefix is not enough: "/repository" begins with "/repo" but is a different
    // path segment, so the URL is not below the root.
    EXPECT_THROW(RepositoryPathOf("svn://host/repo", "svn://host/repository/trunk"), SvnArgumentException);
    EXPECT_THROW(RepositoryPathOf("svn://host/repo", "svn://other/repo/trunk"), SvnArgumentException);
}

TEST(SvnUrlTest, CanonicalUrlNormalisesWithoutChangingMeaning) {
    EXPECT_EQ(CanonicalUrl("svn://host/repo/"), "svn://host/repo");
    EXPECT_EQ(CanonicalUrl("file:///srv/repo/./trunk"), "file:///srv/repo/trunk");
    EXPECT_TRUE(IsUrl("https://host/svn"));
    EXPECT_FALSE(IsUrl("relative/path"));
    EXPECT_EQ(DecodeUri("a%20b%C3%9C"), "a b\xC3\x9C");
}
