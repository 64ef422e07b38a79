#pragma once

#include "platform/core/Error.h"

#include <string>
#include <vector>

namespace vantrel::svn {

// What a caller may decide on. Callers that absorb "a failure" absorb NotFound only:
// cancellation, authentication and network failures must reach the session.
enum class SvnErrorCategory {
    General,
    NotFound,           // missing path or URL
    NoSuchRevision,     // a revision the repository does not have (never a missing path)
    UnrelatedResources, // two targets without common ancestry
    Authentication,     // credentials refused or none left to try
    Authorization,      // credentials accepted, access refused
    RepositoryIO,       // the repository could not be reached or spoke wrongly
    Cancelled,          // the cancel callback stopped the request
    NotAFile,           // contents asked of a folder
    InvalidArgument,    // a URL or path libsvn cannot take
};

std::string ToString(SvnErrorCategory category);

// One link of libsvn's error chain, outermost first, kept for the trace.
struct SvnErrorLink {
    int Code = 0;
    std::string Message;
};

// Base of every failure of the facade. The message names what was asked (operation and URL)
// and carries libsvn's own text; Code() is the outermost libsvn code.
class SvnException : public core::Error {
public:
    SvnException(const std::string& message, SvnErrorCategory category, std::vector<SvnErrorLink> chain);

    SvnErrorCategory Category() const { return m_category; }
    int Code() const { return m_chain.empty() ? 0 : m_chain.front().Code; }
    const std::vector<SvnErrorLink>& Chain() const { return m_chain; }
    bool HasCode(int code) const;

private:
    SvnErrorCategory m_category;
    std::vector<SvnErrorLink> m_chain;
};

#define VANTREL_SVN_EXCEPTION(Name)                                                                          \
    class Name : public SvnException {                                                                       \
    public:                                                                                                  \
        using SvnException::SvnException;                                                                    \
    };

VANTREL_SVN_EXCEPTION(SvnNotFoundException)
VANTREL_SVN_EXCEPTION(SvnNoSuchRevisionException)
VANTREL_SVN_EXCEPTION(SvnUnrelatedResourcesException)
VANTREL_SVN_EXCEPTION(SvnAuthenticationException)
VANTREL_SVN_EXCEPTION(SvnAuthorizationException)
VANTREL_SVN_EXCEPTION(SvnRepositoryIOException)
VANTREL_SVN_EXCEPTION(SvnCancelledException)
VANTREL_SVN_EXCEPTION(SvnNotAFileException)
VANTREL_SVN_EXCEPTION(SvnArgumentException)

#undef VANTREL_SVN_EXCEPTION

// The category of a chain of libsvn codes (outermost first): the one rule the facade uses.
// credentialsRefused: the request gave credentials that the server never accepted, or had none
// left to give. svnserve reports both a refused password and a denied path as "not authorized"
// (170001), so that code alone cannot tell authentication from authorisation.
SvnErrorCategory ClassifyErrorCodes(const std::vector<int>& codes, bool credentialsRefused = false);

// Throws the exception type of the category.
[[noreturn]] void ThrowSvnException(const std::string& message, SvnErrorCategory category,
                                    std::vector<SvnErrorLink> chain);

} // namespace vantrel::svn
