/*
 * Splits a CVS root into method, user, password, host, port and path, and writes it back without
 * the password. Parse first settles the access method, then shortens one view, rest, from the left
 * as each part is taken, so the order of its steps is the grammar. Local and fork roots leave
 * early with only a path. Refusals of a non-empty text go through Refuse, which cuts the password
 * out of the message.
 */
#include "cvsclient/CvsRoot.h"

#include "platform/core/Text.h"

#include <charconv>

namespace vantrel::cvs {
namespace {

// The text as it may be shown in a message: a password between the user and the '@' is cut out.
// It works on the raw text so that even a root that fails to parse is shown safely.
std::string Shown(std::string_view text) {
    std::string_view body = text;
    std::string prefix;
    // Sets the ":method:" prefix aside so that its colons are not taken for the one before a
    // password. ":pserver:ann:pw@host:/cvs" gives the prefix ":pserver:" and the body
    // "ann:pw@host:/cvs", and comes out as ":pserver:ann@host:/cvs".
    if (!body.empty() && body.front() == ':') {
        auto end = body.find(':', 1);
        if (end != std::string_view::npos) {
            prefix = std::string(body.substr(0, end + 1));
            body = body.substr(end + 1);
        }
    }
    // The last '@' is used, as in Parse, so "ann:p@w@host" becomes "ann@host" and no piece of the
    // password is left.
    auto at = body.rfind('@');
    if (at == std::string_view::npos)
        return std::string(text);
    auto colon = body.substr(0, at).find(':');
    if (colon == std::string_view::npos)
        return std::string(text);
    return prefix + std::string(body.substr(0, colon)) + std::string(body.substr(at));
}

// Never returns; Parse relies on this and goes on after a call as if the test had passed.
[[noreturn]] void Refuse(std::string_view text, std::string_view why) {
    throw CvsRootError("The CVS root \"" + Shown(text) + "\" cannot be used: " + std::string(why));
}

bool HasSpaceOrControl(std::string_view s) {
    // The bytes are read as unsigned char: as signed ones, UTF-8 bytes from 0x80 up would be
    // negative and count as control characters.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7f)
            return true;
    return false;
}

bool HasControl(std::string_view s) {
    // A plain space (0x20) passes here, unlike in HasSpaceOrControl, so repository paths may hold
    // spaces.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// An empty value passes, so Parse tests for empty names itself.
void CheckName(std::string_view text, std::string_view value, std::string_view what) {
    // A leading '-' would reach ssh as an option; spaces and control characters would split or
    // forge protocol lines.
    if (!value.empty() && value.front() == '-')
        Refuse(text, std::string(what) + " begins with '-'");
    if (HasSpaceOrControl(value))
        Refuse(text, std::string(what) + " holds white space or control characters");
}

void CheckPath(std::string_view text, std::string_view path) {
    if (path.empty() || path.front() != '/')
        Refuse(text, "the repository path must be absolute");
    if (HasControl(path))
        Refuse(text, "the repository path holds control characters");
}

} // namespace

CvsRoot CvsRoot::Parse(std::string_view input) {
    std::string trimmed = core::Trim(input);
    // The views below all point into trimmed, which is why each part is copied into a string
    // before it is stored in root.
    std::string_view text = trimmed;
    if (text.empty())
        throw CvsRootError("The CVS root is empty");

    CvsRoot root;
    std::string_view rest;
    if (text.front() == ':') {
        auto end = text.find(':', 1);
        if (end == std::string_view::npos)
            Refuse(text, "the access method is not closed by ':'");
        std::string method = core::ToLowerAscii(text.substr(1, end - 1));
        rest = text.substr(end + 1);
        // Tested before the method names, so that a method with options gets its own message and
        // not "not supported".
        if (method.find(';') != std::string::npos || method.find('=') != std::string::npos)
            Refuse(text, "options in the access method are not accepted");
        if (method == "local")
            root.m_method = AccessMethod::Local;
        else if (method == "fork")
            root.m_method = AccessMethod::Fork;
        else if (method == "pserver")
            root.m_method = AccessMethod::Pserver;
        else if (method == "ext")
            root.m_method = AccessMethod::Ext;
        else
            Refuse(text,
                   "the access method \"" + method + "\" is not supported (use local, fork, pserver or ext)");
    } else if (text.front() == '/') {
        root.m_method = AccessMethod::Local;
        rest = text;
    } else if (auto colon = text.find(':'); colon != std::string_view::npos && colon < text.find('/')) {
        // The colon has to come before the first slash: "host:/cvs" is taken here, "dir/a:b" is
        // refused below.
        root.m_method = AccessMethod::Ext; // "[user@]host:/path", as cvs itself reads it
        rest = text;
    } else {
        Refuse(text, "it is neither an absolute path nor a remote root");
    }

    if (!root.IsRemote()) {
        CheckPath(text, rest);
        root.m_path = std::string(rest);
        return root;
    }

    // cvs splits the user part at the last '@', so a password may itself hold '@'.
    if (auto at = rest.rfind('@'); at != std::string_view::npos) {
        std::string_view userInfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
        // The first colon ends the user name, so a password may hold colons: "ann:a:b@host" gives
        // "ann" and "a:b". "ann:@host" gives a password that is present but empty.
        if (auto colon = userInfo.find(':'); colon != std::string_view::npos) {
            root.m_password = std::string(userInfo.substr(colon + 1));
            userInfo = userInfo.substr(0, colon);
        }
        if (userInfo.empty())
            Refuse(text, "the user name before '@' is empty");
        root.m_user = std::string(userInfo);
        CheckName(text, root.m_user, "the user name");
    }
    if (root.m_password && root.m_method != AccessMethod::Pserver)
        Refuse(text, "a password can only be given for a pserver root");

    auto hostEnd = rest.find_first_of(":/");
    if (hostEnd == std::string_view::npos)
        Refuse(text, "the repository path is missing");
    root.m_host = std::string(rest.substr(0, hostEnd));
    if (root.m_host.empty())
        Refuse(text, "the host name is empty");
    CheckName(text, root.m_host, "the host name");
    // The separator stays at the front of rest, so rest is not empty and front() is valid.
    rest = rest.substr(hostEnd);
    if (rest.front() == ':') {
        rest = rest.substr(1);
        // For "2401/cvs" the port text is "2401" and rest becomes "/cvs"; for "/cvs" it is empty
        // and the port stays unset.
        auto digits = rest.find_first_not_of("0123456789");
        std::string_view portText = rest.substr(0, digits);
        if (!portText.empty()) {
            if (root.m_method != AccessMethod::Pserver)
                Refuse(text, "a port can only be given for a pserver root");
            int port = 0;
            auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            // from_chars reports a number too large for int as an error, so a long run of digits
            // is refused and does not wrap round.
            if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
                Refuse(text, "the port is not a number from 1 to 65535");
            root.m_port = port;
            rest = rest.substr(portText.size());
        }
    }
    CheckPath(text, rest);
    root.m_path = std::string(rest);
    return root;
}

// Gives one spelling for equal roots: "/cvs" becomes ":local:/cvs" and "ann@host:/cvs" becomes
// ":ext:ann@host:/cvs".
std::string CvsRoot::ToString() const {
    switch (m_method) {
    case AccessMethod::Local:
        return ":local:" + m_path;
    case AccessMethod::Fork:
        return ":fork:" + m_path;
    case AccessMethod::Pserver:
    case AccessMethod::Ext: {
        std::string text = m_method == AccessMethod::Pserver ? ":pserver:" : ":ext:";
        if (!m_user.empty())
            text += m_user + "@";
        text += m_host + ":";
        if (m_port)
            text += std::to_string(*m_port);
        return text + m_path;
    }
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return m_path;
}

} // namespace vantrel::cvs
