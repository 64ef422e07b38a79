/*
 * Wraps the protection of a typed password so that a failure names the session and the key, and
 * shows the warning for a stored password that cannot be read.
 */
#include "configuration/program/shared/ProtectedPassword.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Secrets.h"

#include <stdexcept>

namespace vantrel::setwright::protectedpassword {

std::string Protect(const std::string& plain, const std::string& sessionId) {
    try {
        return core::ProtectSecret(plain);
    } catch (const std::exception& error) {
        std::string keyPath;
        // Looking up the key path can throw as well; without this inner catch that exception would
        // replace the one being reported, and the reason in error would be lost.
        try {
            keyPath = core::SecretKeyPath();
        } catch (const std::exception&) {
            keyPath = "(no key folder)";
        }
        throw std::runtime_error("The password of session " + sessionId +
                                 " cannot be protected with the key " + keyPath + ": " + error.what());
    }
}

// Only informs: keeping the stored value is up to the page that calls it.
void WarnUnreadable(QWidget* page, const std::string& sessionId, const std::exception& error) {
    configuration::detail::ShowMessage(page, configuration::ResourceStrings::ProgramName(),
                                       "The stored password of session " + sessionId + " cannot be read (" +
                                           error.what() +
                                           "); it is kept as stored unless you type a new one.",
                                       core::PromptLevel::Warning);
}

} // namespace vantrel::setwright::protectedpassword
