#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace vantrel::setwright {

// The connection page's URL, user and password as its browser reads them from a worker thread:
// a locked copy that the page renews on every edit. The browser's rewrite of the URL to the
// repository root goes back through the page's handler, which posts it to the window thread.
class SVNConnectionFields {
public:
    struct Values {
        std::string Repository; // trimmed, without one trailing '/' or '\'
        std::string User;       // trimmed
        std::string Password;   // as typed
    };

    Values Get() const;
    void Set(Values values);

    // The page's handler of a rewritten URL; called on the browser's thread under the lock, so it
    // must not block (it posts to the window thread).
    void SetRewriteHandler(std::function<void(const std::string&)> handler);
    // Takes the URL into the copy at once (the next Get sees it) and tells the page.
    void RewriteRepository(const std::string& url);

    // The page's rule for a typed URL: trimmed, one trailing separator dropped.
    static std::string CleanRepository(std::string text);

private:
    mutable std::mutex m_lock;
    Values m_values;
    std::function<void(const std::string&)> m_rewrite;
};

} // namespace vantrel::setwright
