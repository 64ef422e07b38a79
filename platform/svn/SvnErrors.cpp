/*
 * Sorts the codes of a libsvn error chain into one category and throws the exception type that
 * matches it. The classification asks its questions in a fixed order, and the first one that any
 * code of the chain satisfies wins. Some predicates overlap, so the order is part of the result:
 * tests for single codes have to run before the wide range test for repository I/O. The chain
 * travels inside the exception, where it can still be searched.
 */
#include "platform/svn/SvnErrors.h"

#include <svn_error_codes.h>

#include <algorithm>

namespace vantrel::svn {

namespace {

// libsvn numbers its errors in blocks of equal size, so a half-open range covers one block. With a
// size of 5000 and a start of 170000, 174999 is inside and 175000 already belongs to the next
// block.
bool InCategory(int code, int start) {
    return code >= start && code < start + SVN_ERR_CATEGORY_SIZE;
}

// An empty list satisfies no predicate, so a chain without codes is classified as General.
bool Any(const std::vector<int>& codes, auto predicate) {
    return std::any_of(codes.begin(), codes.end(), predicate);
}

// The two RA codes also lie in ranges that IsRepositoryIO accepts, so this test must come before
// that one.
bool IsNotFound(int code) {
    return code == SVN_ERR_FS_NOT_FOUND || code == SVN_ERR_ENTRY_NOT_FOUND ||
           code == SVN_ERR_RA_ILLEGAL_URL || code == SVN_ERR_RA_DAV_PATH_NOT_FOUND;
}

bool IsAuthorization(int code) {
    return code == SVN_ERR_RA_NOT_AUTHORIZED || code == SVN_ERR_RA_DAV_FORBIDDEN ||
           InCategory(code, SVN_ERR_AUTHZ_CATEGORY_START);
}

// Takes whole blocks of the repository-access layers as a net for codes that no earlier test has
// picked out.
bool IsRepositoryIO(int code) {
    return InCategory(code, SVN_ERR_RA_CATEGORY_START) || InCategory(code, SVN_ERR_RA_DAV_CATEGORY_START) ||
           InCategory(code, SVN_ERR_RA_LOCAL_CATEGORY_START) ||
           InCategory(code, SVN_ERR_RA_SVN_CATEGORY_START) ||
           InCategory(code, SVN_ERR_RA_SERF_CATEGORY_START);
}

} // namespace

std::string ToString(SvnErrorCategory category) {
    switch (category) {
    case SvnErrorCategory::General:
        return "general";
    case SvnErrorCategory::NotFound:
        return "not found";
    case SvnErrorCategory::NoSuchRevision:
        return "no such revision";
    case SvnErrorCategory::UnrelatedResources:
        return "unrelated resources";
    case SvnErrorCategory::Authentication:
        return "authentication";
    case SvnErrorCategory::Authorization:
        return "authorization";
    case SvnErrorCategory::RepositoryIO:
        return "repository I/O";
    case SvnErrorCategory::Cancelled:
        return "cancelled";
    case SvnErrorCategory::NotAFile:
        return "not a file";
    case SvnErrorCategory::InvalidArgument:
        return "invalid argument";
    }
    // Reached only by a value outside the enumerators. Without a default label a compiler can warn
    // when a new category has no case.
    return "general";
}

SvnException::SvnException(const std::string& message, SvnErrorCategory category,
                           std::vector<SvnErrorLink> chain)
    : core::Error(message), m_category(category), m_chain(std::move(chain)) {}

// Looks at each link, so a code is found however deeply it is wrapped; an empty chain gives false.
bool SvnException::HasCode(int code) const {
    return std::any_of(m_chain.begin(), m_chain.end(),
                       [code](const SvnErrorLink& l) { return l.Code == code; });
}

// The whole chain is searched, as the outermost code is often a generic wrapper ("unable to
// connect", "error running context") around the cause that matters. Order decides when a
// chain holds several: a stop request beats everything, then credentials, then what is missing.
SvnErrorCategory ClassifyErrorCodes(const std::vector<int>& codes, bool credentialsRefused) {
    if (Any(codes, [](int c) { return c == SVN_ERR_CANCELLED; }))
        return SvnErrorCategory::Cancelled;
    if (Any(codes, [](int c) { return InCategory(c, SVN_ERR_AUTHN_CATEGORY_START); }))
        return SvnErrorCategory::Authentication;
    // The same code has two readings. With credentialsRefused set, a chain holding just
    // SVN_ERR_RA_NOT_AUTHORIZED is a failed log-in; without it, the next test makes it
    // Authorization.
    if (credentialsRefused && Any(codes, [](int c) { return c == SVN_ERR_RA_NOT_AUTHORIZED; }))
        return SvnErrorCategory::Authentication;
    if (Any(codes, IsAuthorization))
        return SvnErrorCategory::Authorization;
    // A missing revision is its own failure: callers that skip missing paths must not skip it.
    if (Any(codes, [](int c) { return c == SVN_ERR_FS_NO_SUCH_REVISION; }))
        return SvnErrorCategory::NoSuchRevision;
    // A chain with SVN_ERR_RA_ILLEGAL_URL ends here as NotFound; asked after IsRepositoryIO, it
    // would be reported as a server failure and callers that skip missing paths would stop.
    if (Any(codes, IsNotFound))
        return SvnErrorCategory::NotFound;
    if (Any(codes, [](int c) { return c == SVN_ERR_CLIENT_UNRELATED_RESOURCES; }))
        return SvnErrorCategory::UnrelatedResources;
    if (Any(codes, [](int c) { return c == SVN_ERR_CLIENT_IS_DIRECTORY || c == SVN_ERR_FS_NOT_FILE; }))
        return SvnErrorCategory::NotAFile;
    if (Any(codes, IsRepositoryIO))
        return SvnErrorCategory::RepositoryIO;
    if (Any(codes, [](int c) { return c == SVN_ERR_BAD_URL || c == SVN_ERR_CANONICALIZATION_FAILED; }))
        return SvnErrorCategory::InvalidArgument;
    return SvnErrorCategory::General;
}

// Never returns. Each case throws the concrete type by value, so callers can catch one kind of
// failure or the SvnException base; a new category needs a case here and in ToString.
void ThrowSvnException(const std::string& message, SvnErrorCategory category,
                       std::vector<SvnErrorLink> chain) {
    switch (category) {
    case SvnErrorCategory::NotFound:
        throw SvnNotFoundException(message, category, std::move(chain));
    case SvnErrorCategory::NoSuchRevision:
        throw SvnNoSuchRevisionException(message, category, std::move(chain));
    case SvnErrorCategory::UnrelatedResources:
        throw SvnUnrelatedResourcesException(message, category, std::move(chain));
    case SvnErrorCategory::Authentication:
        throw SvnAuthenticationException(message, category, std::move(chain));
    case SvnErrorCategory::Authorization:
        throw SvnAuthorizationException(message, category, std::move(chain));
    case SvnErrorCategory::RepositoryIO:
        throw SvnRepositoryIOException(message, category, std::move(chain));
    case SvnErrorCategory::Cancelled:
        throw SvnCancelledException(message, category, std::move(chain));
    case SvnErrorCategory::NotAFile:
        throw SvnNotAFileException(message, category, std::move(chain));
    case SvnErrorCategory::InvalidArgument:
        throw SvnArgumentException(message, category, std::move(chain));
    // General has no type of its own and leaves the switch to throw the base class, as does a
    // value outside the enumerators.
    case SvnErrorCategory::General:
        break;
    }
    throw SvnException(message, category, std::move(chain));
}

} // namespace vantrel::svn
