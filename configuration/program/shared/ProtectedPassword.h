#pragma once

#include <exception>
#include <string>

class QWidget;

namespace vantrel::setwright {

// A session's password as the pages that store it protected handle it.
namespace protectedpassword {

// The typed password protected with the per-user key; throws naming the key when it cannot be.
std::string Protect(const std::string& plain, const std::string& sessionId);

// Tells the user that the stored password of the session cannot be read and stays as stored
// unless a new one is typed: shown as it stands, it would be saved as a plain password and the
// stored one lost.
void WarnUnreadable(QWidget* page, const std::string& sessionId, const std::exception& error);

} // namespace protectedpassword

} // namespace vantrel::setwright
