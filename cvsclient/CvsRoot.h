#pragma once

#include "platform/core/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::cvs {

// A repository root that cannot be used: its message never holds an embedded password.
class CvsRootError : public core::Error {
public:
    using core::Error::Error;
};

enum class AccessMethod { Local, Fork, Pserver, Ext };

// A CVSROOT parsed once. The forms taken are ":local:/path", ":fork:/path", "/path",
// ":pserver:[user[:password]@]host[:[port]]/path", ":ext:[user@]host:/path" and "[user@]host:/path"
// (which the cvs program reads as :ext:). A password written into the root is split off here so
// that no command line, environment, trace or stored copy ever carries it.
class CvsRoot {
public:
    // Throws CvsRootError naming what is wrong (with the password removed from the text shown).
    static CvsRoot Parse(std::string_view text);

    AccessMethod Method() const { return m_method; }
    const std::string& User() const { return m_user; }
    const std::string& Host() const { return m_host; }
    std::optional<int> Port() const { return m_port; }
    const std::string& Path() const { return m_path; }
    // The password the text carried, if any; handed only to `cvs login`.
    const std::optional<std::string>& EmbeddedPassword() const { return m_password; }

    // The root as passed to cvs and as shown or stored: never with a password.
    std::string ToString() const;
    bool NeedsLogin() const { return m_method == AccessMethod::Pserver; }
    bool IsRemote() const { return m_method == AccessMethod::Pserver || m_method == AccessMethod::Ext; }

private:
    AccessMethod m_method = AccessMethod::Local;
    std::string m_user;
    std::string m_host;
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_password;
};

} // namespace vantrel::cvs
