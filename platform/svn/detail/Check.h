#pragma once

#include "platform/svn/SvnErrors.h"

#include <svn_error.h>

#include <exception>
#include <string>
#include <vector>

namespace vantrel::svn::detail {

// The links of a libsvn error chain, outermost first, without libsvn's tracing links.
std::vector<SvnErrorLink> ChainOf(const svn_error_t* error);

// Whether the chain says the server did not take the credentials (or none were left).
bool IsCredentialFailure(const svn_error_t* error);

// The one place where libsvn errors become exceptions: the chain is classified by its codes,
// the message names what was asked ("reading the log of <url>") and keeps libsvn's texts,
// and the error is cleared. A null error returns.
void Check(svn_error_t* error, const std::string& what, bool credentialsRefused = false);

// Carries a C++ exception across libsvn's C frames: callbacks store it and return an error,
// and the caller rethrows it in place of that error.
class CallbackFailure {
public:
    // Returns the error a callback hands back to libsvn after storing the current exception.
    svn_error_t* Capture();
    // Rethrows a stored exception (clearing error), else does Check(error, what).
    void Check(svn_error_t* error, const std::string& what);
    // Rethrows a stored exception (clearing error); clears the error of a requested stop.
    // Returns the error that is left to check.
    svn_error_t* Filter(svn_error_t* error);
    // A receiver asked to stop: the error it caused is not a failure.
    svn_error_t* Stop();
    // Whether a receiver asked to stop: over svn:// the rest of the answer is still unread.
    bool Stopped() const { return m_stopped; }

private:
    std::exception_ptr m_exception;
    bool m_stopped = false;
};

} // namespace vantrel::svn::detail
