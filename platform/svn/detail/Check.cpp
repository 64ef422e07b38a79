#include "platform/svn/detail/Check.h"

#include <svn_error_codes.h>

#include <utility>

namespace vantrel::svn::detail {

std::vector<SvnErrorLink> ChainOf(const svn_error_t* error) {
    std::vector<SvnErrorLink> chain;
    for (const svn_error_t* link = error; link != nullptr; link = link->child) {
        // Tracing links (debug builds of libsvn) repeat their child's code without a message.
        if (link->message == nullptr && link->child != nullptr && link->child->apr_err == link->apr_err)
            continue;
        char buffer[1024];
        SvnErrorLink entry;
        entry.Code = link->apr_err;
        entry.Message = svn_err_best_message(link, buffer, sizeof buffer);
        chain.push_back(std::move(entry));
    }
    return chain;
}

bool IsCredentialFailure(const svn_error_t* error) {
    for (const svn_error_t* link = error; link != nullptr; link = link->child)
        if (link->apr_err == SVN_ERR_RA_NOT_AUTHORIZED ||
            (link->apr_err >= SVN_ERR_AUTHN_CATEGORY_START &&
             link->apr_err < SVN_ERR_AUTHN_CATEGORY_START + SVN_ERR_CATEGORY_SIZE))
            return true;
    return false;
}

void Check(svn_error_t* error, const std::string& what, bool credentialsRefused) {
    if (error == nullptr)
        return;
    std::vector<SvnErrorLink> chain = ChainOf(error);
    svn_error_clear(error);
    std::vector<int> codes;
    std::string message = what;
    for (const SvnErrorLink& link : chain) {
        codes.push_back(link.Code);
        message += (codes.size() == 1 ? ": E" : "; E") + std::to_string(link.Code) + ": " + link.Message;
    }
    ThrowSvnException(message, ClassifyErrorCodes(codes, credentialsRefused), std::move(chain));
}

svn_error_t* CallbackFailure::Capture() {
    m_exception = std::current_exception();
    return svn_error_create(SVN_ERR_CEASE_INVOCATION, nullptr, "stopped by a failing callback");
}

svn_error_t* CallbackFailure::Stop() {
    m_stopped = true;
    return svn_error_create(SVN_ERR_CEASE_INVOCATION, nullptr, "stopped by the receiver");
}

svn_error_t* CallbackFailure::Filter(svn_error_t* error) {
    if (m_exception) {
        svn_error_clear(error);
        std::rethrow_exception(std::exchange(m_exception, nullptr));
    }
    if (m_stopped && error != nullptr && svn_error_find_cause(error, SVN_ERR_CEASE_INVOCATION) != nullptr) {
        svn_error_clear(error);
        return SVN_NO_ERROR;
    }
    return error;
}

void CallbackFailure::Check(svn_error_t* error, const std::string& what) {
    detail::Check(Filter(error), what);
}

} // namespace vantrel::svn::detail
