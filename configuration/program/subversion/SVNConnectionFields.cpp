#include "configuration/program/subversion/SVNConnectionFields.h"

#include "platform/core/Text.h"

namespace vantrel::setwright {

SVNConnectionFields::Values SVNConnectionFields::Get() const {
    std::lock_guard guard(m_lock);
    return m_values;
}

void SVNConnectionFields::Set(Values values) {
    std::lock_guard guard(m_lock);
    m_values = std::move(values);
}

void SVNConnectionFields::SetRewriteHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard guard(m_lock);
    m_rewrite = std::move(handler);
}

void SVNConnectionFields::RewriteRepository(const std::string& url) {
    // The handler runs under the lock, so a page that clears it on destruction waits for it.
    std::lock_guard guard(m_lock);
    m_values.Repository = url;
    if (m_rewrite) {
        m_rewrite(url);
    }
}

std::string SVNConnectionFields::CleanRepository(std::string text) {
    if (!text.empty() && (text.back() == '/' || text.back() == '\\')) {
        text.pop_back();
    }
    return core::Trim(text);
}

} // namespace vantrel::setwright
