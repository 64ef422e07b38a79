/*
 * Reads a CVS endpoint from its XML element and drives the cvs program through one CVSClient to
 * prepare the sandbox and write the module's log. The root and the working directory reach the
 * client only in Connect, so FetchLog calls it before its own cvs command. Connect passes both on
 * at each call but builds the sandbox only while m_connected is false. A failed login, checkout or
 * update becomes a MigrationException that quotes the client's output, whereas an AbortedError
 * goes through ThrowIfAborted, which keeps a stop apart from a cvs failure.
 */
#include "converters/cvs/CVSProvider.h"

#include "cvsclient/CvsRoot.h"
#include "platform/core/Abort.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <pugixml.hpp>

#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace vantrel::converters::cvs {

using toolkit::MigrationException;
using toolkit::TraceManager;

namespace {

// A missing child gives an empty string, because pugixml answers with null nodes rather than
// errors; an absent element therefore reads like an empty one.
std::string ChildText(const pugi::xml_node& element, const char* name) {
    return element.child(name).text().as_string();
}

void Progress(const std::string& line) {
    std::cout << core::Redacted(line) << std::endl;
    TraceManager::TraceInformation(line);
}

} // namespace

CVSProvider::CVSProvider() : m_client(std::make_unique<vantrel::cvs::CVSClient>()) {}

CVSProvider::CVSProvider(std::string cvsProgram)
    : m_client(std::make_unique<vantrel::cvs::CVSClient>(std::move(cvsProgram))) {}

CVSProvider::~CVSProvider() = default;

std::unique_ptr<CVSProvider> CVSProvider::FromXml(const std::string& xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
    if (!parsed)
        throw MigrationException("The CVS endpoint element is not well-formed XML (" +
                                 std::string(parsed.description()) + " at offset " +
                                 std::to_string(parsed.offset) + ").");
    const pugi::xml_node root = document.document_element();
    pugi::xml_node element = root;
    // For a Source element that wraps a CVS element, the settings come from the inner one; when
    // there is no such child, the root element itself is read.
    if (std::string_view(root.name()) != XmlTypeName)
        if (const pugi::xml_node inner = root.child(std::string(XmlTypeName).c_str()))
            element = inner;
    auto provider = std::make_unique<CVSProvider>();
    provider->SetCVSRoot(core::Trim(ChildText(element, "CVSROOT")));
    provider->SetModule(core::Trim(ChildText(element, "Module")));
    provider->ReadCommonElements(element);
    return provider;
}

std::string CVSProvider::ToXml() const {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(std::string(XmlTypeName).c_str());
    // Written as configured, with any password, so that FromXml gets the same root back; the
    // result is not for messages or traces.
    element.append_child("CVSROOT").text().set(m_cvsRoot.c_str());
    element.append_child("Module").text().set(m_module.c_str());
    WriteCommonElements(element);
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string CVSProvider::DisplayRoot() const {
    try {
        return vantrel::cvs::CvsRoot::Parse(m_cvsRoot).ToString();
    } catch (const std::exception&) {
        // Never the configured text: a root that does not parse may still hold a password.
        return "(unusable CVS root)";
    }
}

const std::optional<std::map<std::string, bool>>& CVSProvider::BinaryExtensions() const {
    return m_client->BinaryExtensions();
}

void CVSProvider::SetBinaryExtensions(std::optional<std::map<std::string, bool>> extensions) {
    m_client->SetBinaryExtensions(std::move(extensions));
}

// The token handed to the client is a shared_ptr that owns nothing: the aliasing constructor gets
// an empty owner, so the client neither deletes the session's token nor keeps it alive. A null
// session takes the token away again.
void CVSProvider::AttachSession(toolkit::VersionControlSession* session) {
    CommonProvider::AttachSession(session);
    // The session outlives its endpoint's commands: a stop of the session ends a running cvs.
    m_client->SetAbortToken(
        session ? std::shared_ptr<const core::AbortToken>(std::shared_ptr<void>(), &session->AbortToken())
                : nullptr);
}

void CVSProvider::CleanWorkingDirectory() {
    if (!WorkingDirectory().empty())
        DeleteDirectory(WorkingDirectory());
}

std::string CVSProvider::FailureText(const std::string& what) const {
    return FailureText(what, *m_client);
}

// The root comes from the client, whose CVSRoot() has no password, and not from m_cvsRoot. The
// output is read from the client passed in, so it must be the one that ran the failed command, and
// the text must be built before that client runs another.
std::string CVSProvider::FailureText(const std::string& what, const vantrel::cvs::CVSClient& client) const {
    std::string text = what + " (CVS root " + client.CVSRoot() + ", module " + m_module + ")";
    const std::string out = core::Trim(client.StdoutText());
    const std::string errors = core::Trim(client.StderrText());
    if (!out.empty())
        text += "\nOutput: " + out;
    if (!errors.empty())
        text += "\nErrors: " + errors;
    return text;
}

void CVSProvider::Connect() {
    try {
        // Done even when already connected, so a root changed through SetCVSRoot reaches the
        // client before its next command.
        m_client->SetCVSRoot(m_cvsRoot);
    } catch (const std::exception& failure) {
        throw MigrationException("The CVS root of the endpoint cannot be used: " +
                                 std::string(failure.what()));
    }
    m_client->SetWorkingDirectory(WorkingDirectory());
    if (m_connected)
        return;

    const std::string& folder = WorkingDirectory();
    // Reached only while m_connected is false: each log fetch and download calls Connect, and
    // without the return above it would delete the sandbox in use.
    DeleteDirectory(folder);
    try {
        core::CreateDirectories(folder);
        core::MarkFolderAsOurs(folder);
    } catch (const std::exception& failure) {
        TraceManager::TraceWarning("Cannot make the working directory " + folder +
                                   " again: " + failure.what());
    }
    try {
        if (!m_client->Login())
            throw MigrationException(FailureText("Cannot log in to the CVS repository"));
        std::string version;
        // The version is only traced, so failing to get it does not fail the connect.
        if (m_client->GetVersion(version))
            TraceManager::TraceInformation("CVS version: " + core::Trim(version));
        Progress("Checking out the CVS module " + m_module + " into " + folder);
        if (!m_client->CheckoutModule(m_module))
            throw MigrationException(FailureText("Cannot check out the CVS module " + m_module));
        if (!m_client->UpdateFile(m_module, "", "", true))
            throw MigrationException(FailureText("Cannot update the sandbox of the CVS module " + m_module));
    } catch (const core::AbortedError&) {
        // When ThrowIfAborted returns without throwing, the original AbortedError goes on to the
        // caller.
        ThrowIfAborted();
        throw;
    }
    // Set last: after an exception above it is still false, so the next Connect removes the folder
    // and starts from the beginning.
    m_connected = true;
    Progress("The CVS module " + m_module + " is checked out");
}

bool CVSProvider::FetchLog(const std::string& logPath, const std::string& logFileEncoding,
                           const std::string& clientOutputEncoding, bool tolerateErrors) {
    Connect();
    Progress("Fetching the log of the CVS module " + m_module);
    bool fetched = false;
    try {
        fetched = m_client->LogToFile(m_module, logPath, logFileEncoding, clientOutputEncoding);
    } catch (const core::AbortedError&) {
        ThrowIfAborted();
        throw;
    }
    if (fetched) {
        Progress("The log of the CVS module " + m_module + " is in " + logPath);
        return true;
    }
    const std::string message = FailureText("Cannot fetch the log of the CVS module " + m_module);
    struct stat info {};
    // With tolerateErrors, the existence of the file at logPath decides: if it is there, the
    // caller gets false and can go on with it; if not, there is nothing to analyse and the failure
    // is thrown.
    if (tolerateErrors && ::stat(logPath.c_str(), &info) == 0) {
        TraceManager::TraceError(message);
        return false;
    }
    throw MigrationException(message);
}

} // namespace vantrel::converters::cvs
