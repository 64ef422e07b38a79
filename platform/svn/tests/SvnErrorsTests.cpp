/*
 * Checks the two steps that turn a libsvn error chain into a C++ exception. First a list of codes,
 * together with whether credentials were refused, is reduced to one category; then the category
 * selects the exception class to throw. The classification table covers single codes as well as
 * chains in which several codes compete. The second test ties each category to its class and makes
 * sure the classes stay distinct for callers that catch just one of them.
 */
#include "platform/svn/SvnErrors.h"

#include <gtest/gtest.h>

using namespace vantrel::svn;

// Position in the chain does not decide. {170013, 160013} is NotFound although the connection
// error is outermost, {160013, 160006} is NoSuchRevision although the missing path comes first,
// and 200015 gives Cancelled even as the last of three codes. A new rule has to keep this
// precedence, so add a chain with competing codes along with it.
TEST(SvnErrorClassificationTest, TheWholeChainDecidesTheCategory) {
    struct Case {
        const char* name;
        std::vector<int> codes; // outermost first
        // Matters for authorisation failures: {170013, 170001} is Authorization when false and
        // Authentication when true, while {160013} stays NotFound even when true.
        bool credentialsRefused;
        SvnErrorCategory category;
    };
    const std::vector<Case> cases{
        {"missing path in the file system", {160013}, false, SvnErrorCategory::NotFound},
        {"missing entry", {150000}, false, SvnErrorCategory::NotFound},
        {"illegal URL", {170000}, false, SvnErrorCategory::NotFound},
        {"missing path over http", {175007}, false, SvnErrorCategory::NotFound},
        {"missing path wrapped by a connection error", {170013, 160013}, false, SvnErrorCategory::NotFound},
        {"missing revision", {160006}, false, SvnErrorCategory::NoSuchRevision},
        {"missing revision is not a missing path", {160013, 160006}, false, SvnErrorCategory::NoSuchRevision},
        {"unrelated resources", {195012}, false, SvnErrorCategory::UnrelatedResources},
        {"authentication failed", {170013, 215004}, false, SvnErrorCategory::Authentication},
        {"any authentication code", {219999}, false, SvnErrorCategory::Authentication},
        {"not authorised", {170013, 170001}, false, SvnErrorCategory::Authorization},
        {"not authorised after refused credentials",
         {170013, 170001},
         true,
         SvnErrorCategory::Authentication},
        {"forbidden over http", {175013}, false, SvnErrorCategory::Authorization},
        {"authorisation codes", {220001}, false, SvnErrorCategory::Authorization},
        {"last authorisation code", {224999}, false, SvnErrorCategory::Authorization},
        {"cancelled beats everything", {160013, 215004, 200015}, false, SvnErrorCategory::Cancelled},
        {"connection refused", {170013, 210002, 111}, false, SvnErrorCategory::RepositoryIO},
        {"svn protocol failure", {210005}, false, SvnErrorCategory::RepositoryIO},
        {"http failure", {230001}, false, SvnErrorCategory::RepositoryIO},
        {"local repository failure", {180001}, false, SvnErrorCategory::RepositoryIO},
        {"contents of a folder", {195007}, false, SvnErrorCategory::NotAFile},
        {"not a file in the file system", {160017}, false, SvnErrorCategory::NotAFile},
        {"bad URL", {125002}, false, SvnErrorCategory::InvalidArgument},
        {"a URL that cannot be canonicalised", {200047}, false, SvnErrorCategory::InvalidArgument},
        {"an assertion inside libsvn", {235000}, false, SvnErrorCategory::General},
        {"refused credentials do not turn other failures into authentication",
         {160013},
         true,
         SvnErrorCategory::NotFound},
        {"no codes", {}, false, SvnErrorCategory::General},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyErrorCodes(c.codes, c.credentialsRefused), c.category) << c.name;
}

TEST(SvnErrorClassificationTest, EachCategoryThrowsItsOwnClass) {
    // The second argument only carries a type: its value is unused, and decltype turns it into the
    // class for the catch clause. That is why the calls below can pass exceptions with empty
    // contents.
    auto check = [](SvnErrorCategory category, auto expected) {
        using Expected = decltype(expected);
        try {
            ThrowSvnException("what", category, {{160013, "File not found"}});
        } catch (const Expected& error) {
            // A catch by reference also accepts derived classes, so the category is compared as
            // well as the type.
            EXPECT_EQ(error.Category(), category);
            EXPECT_EQ(error.Code(), 160013);
            EXPECT_TRUE(error.HasCode(160013));
            // Leaves before ADD_FAILURE. Another exception type is swallowed by the catch-all and
            // falls through to the failure, as does a call that throws nothing.
            return;
        } catch (...) {
        }
        ADD_FAILURE() << ToString(category) << " threw another class";
    };
    check(SvnErrorCategory::NotFound, SvnNotFoundException("", {}, {}));
    check(SvnErrorCategory::NoSuchRevision, SvnNoSuchRevisionException("", {}, {}));
    check(SvnErrorCategory::UnrelatedResources, SvnUnrelatedResourcesException("", {}, {}));
    check(SvnErrorCategory::Authentication, SvnAuthenticationException("", {}, {}));
    check(SvnErrorCategory::Authorization, SvnAuthorizationException("", {}, {}));
    check(SvnErrorCategory::RepositoryIO, SvnRepositoryIOException("", {}, {}));
    check(SvnErrorCategory::Cancelled, SvnCancelledException("", {}, {}));
    check(SvnErrorCategory::NotAFile, SvnNotAFileException("", {}, {}));
    check(SvnErrorCategory::InvalidArgument, SvnArgumentException("", {}, {}));

    // A caller that absorbs missing paths must not absorb a missing revision.
    EXPECT_THROW(
        {
            try {
                // If SvnNoSuchRevisionException derived from SvnNotFoundException, the inner
                // handler would swallow it and EXPECT_THROW would see no exception.
                ThrowSvnException("what", SvnErrorCategory::NoSuchRevision, {});
            } catch (const SvnNotFoundException&) {
            }
        },
        SvnNoSuchRevisionException);
}
