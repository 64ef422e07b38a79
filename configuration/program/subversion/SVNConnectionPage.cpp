/*
 * Edits a session's repository URL, user and password and moves them between the boxes, the
 * configuration document and the locked copy in `m_fields`. An edit runs through UpdateFields into
 * that copy; a URL rewritten on another thread comes back through a queued call to SetRepository.
 * LoadPage remembers the stored password both as plain text and in its stored form, and SavePage
 * uses that pair to decide whether the stored text can be written again. A stored password that
 * could not be read is held apart until another one replaces it.
 */
#include "configuration/program/subversion/SVNConnectionPage.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/shared/ProtectedPassword.h"
#include "configuration/program/subversion/SVNSessionSettings.h"
#include "platform/core/Secrets.h"

#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

namespace vantrel::setwright {

using configuration::ConverterConfiguration;

SVNConnectionPage::SVNConnectionPage() : FolderConnectionPage("Source", 120) {
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(tr(text), this);
        l->setGeometry(8, y, 150, 24);
    };
    label("Repository URL:", 12);
    label("User:", 48);
    label("Password:", 84);
    m_repository = new QLineEdit(this);
    m_repository->setObjectName("Repository");
    m_repository->setGeometry(160, 12, 432, 24);
    m_user = new QLineEdit(this);
    m_user->setObjectName("User");
    m_user->setGeometry(160, 48, 432, 24);
    m_password = new QLineEdit(this);
    m_password->setObjectName("Password");
    m_password->setGeometry(160, 84, 432, 24);
    m_password->setEchoMode(QLineEdit::Password);
    Arrange({m_repository, m_user, m_password}, {});
    for (QLineEdit* box : {m_repository, m_user, m_password}) {
        // textChanged also fires for setText, so a URL set through SetRepository reaches the copy
        // and marks the page modified. Code that must do neither blocks the box's signals.
        connect(box, &QLineEdit::textChanged, this, [this] {
            UpdateFields();
            MarkModified();
        });
    }
    // The browser finds the root on its worker; the box follows on the window thread.
    m_fields->SetRewriteHandler([this](const std::string& url) {
        // The handler runs while the fields' lock is held. Setting the box directly on the window
        // thread would lead through textChanged and UpdateFields to Set, which takes the same
        // non-recursive lock. With the page as context, a call still queued when the page is
        // destroyed is dropped.
        QMetaObject::invokeMethod(
            this, [this, url] { SetRepository(url); }, Qt::QueuedConnection);
    });
    // Only the user's edits empty the scanned paths: the browser's rewrite to the root does not.
    connect(m_repository, &QLineEdit::textEdited, this, [this] {
        if (m_settings) {
            m_settings->SetScannedPaths(std::string());
        }
    });
    // Typing gives up the unreadable stored password, so the next save writes what is in the box,
    // even when that is empty.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_unreadablePassword.reset(); });
}

SVNConnectionPage::~SVNConnectionPage() {
    // Under the fields' lock: a browser that outlives the page never posts to it once it is gone.
    m_fields->SetRewriteHandler({});
}

void SVNConnectionPage::UpdateFields() {
    m_fields->Set(
        {SVNConnectionFields::CleanRepository(m_repository->text().toStdString()), User(), Password()});
}

// Also writes the shortened text back into the box. The signals are blocked because the copy
// already holds the URL without the separator, and reading it must not mark the page modified.
std::string SVNConnectionPage::Repository() {
    QString text = m_repository->text();
    if (text.endsWith('/') || text.endsWith('\\')) {
        text.chop(1);
        const QSignalBlocker blocker(m_repository);
        m_repository->setText(text);
    }
    return text.trimmed().toStdString();
}

void SVNConnectionPage::SetRepository(const std::string& url) {
    m_repository->setText(QString::fromStdString(url));
}

std::string SVNConnectionPage::User() const {
    return m_user->text().trimmed().toStdString();
}

std::string SVNConnectionPage::Password() const {
    return m_password->text().toStdString();
}

std::string SVNConnectionPage::ServerOf(const std::string& url) {
    const auto at = url.find('@');
    if (at == std::string::npos) {
        return DefaultServer;
    }
    const auto end = url.find_first_of(":/", at + 1);
    return url.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

std::string SVNConnectionPage::WithoutPassword(const std::string& url, std::string& password) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    const auto authorityStart = scheme + 3;
    const auto authorityEnd = url.find('/', authorityStart);
    const std::string authority =
        url.substr(authorityStart,
                   authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    // The last '@' ends the login, so a password may contain one. Looking only at the part before
    // the first '/' leaves an '@' in the path alone.
    const auto at = authority.rfind('@');
    if (at == std::string::npos) {
        return url;
    }
    // A ':' after the '@' belongs to the port, as in "me@host:3690", and is no password.
    const auto colon = authority.find(':');
    if (colon == std::string::npos || colon > at) {
        return url;
    }
    password = authority.substr(colon + 1, at - colon - 1);
    return url.substr(0, authorityStart) + authority.substr(0, colon) + authority.substr(at) +
           (authorityEnd == std::string::npos ? std::string() : url.substr(authorityEnd));
}

void SVNConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node endpoint = Endpoint(document, sessionId);
    // With the signals blocked, loading does not mark the page modified or publish a half-loaded
    // set of values; UpdateFields at the end publishes them together.
    const QSignalBlocker repository(m_repository);
    const QSignalBlocker user(m_user);
    const QSignalBlocker password(m_password);
    m_repository->setText(
        QString::fromStdString(ConverterConfiguration::ReadChildText(endpoint, RepositoryElement)));
    m_user->setText(QString::fromStdString(ConverterConfiguration::ReadChildText(endpoint, UserElement)));
    const std::string stored = ConverterConfiguration::ReadChildText(endpoint, PasswordElement);
    m_unreadablePassword.reset();
    try {
        m_storedPlain = core::UnprotectSecret(stored);
        m_storedForm = stored;
        m_password->setText(QString::fromStdString(m_storedPlain));
    } catch (const std::exception& error) {
        m_password->clear();
        // Kept exactly as stored, so that saving the page with its empty password box does not
        // erase it.
        m_unreadablePassword = stored;
        protectedpassword::WarnUnreadable(this, sessionId, error);
    }
    LoadFolders(endpoint);
    UpdateFields();
}

void SVNConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    std::string fromUrl;
    const std::string typed = Repository();
    const std::string url = WithoutPassword(typed, fromUrl);
    // This comes before the password is chosen below, because a password from the URL may fill the
    // box that the choice reads.
    if (url != typed) {
        const QSignalBlocker blocker(m_repository);
        m_repository->setText(QString::fromStdString(url));
        std::string warning =
            "The repository URL of session " + sessionId + " held a password; it was removed";
        if (m_password->text().isEmpty()) {
            const QSignalBlocker passwordBlocker(m_password);
            m_password->setText(QString::fromStdString(fromUrl));
            // Without this reset the unreadable text would win below over the password just taken
            // from the URL.
            m_unreadablePassword.reset();
            warning += " and is stored, protected, as the session's password.";
        } else {
            warning += "; the password box is kept.";
        }
        configuration::detail::ShowMessage(this, configuration::ResourceStrings::ProgramName(), warning,
                                           core::PromptLevel::Warning);
    }
    std::string password;
    // An unreadable password is written back as it was, and an unchanged one keeps its stored form
    // if that is protected. Anything else in the box is protected now, including an unchanged
    // password whose stored form was not. An empty box otherwise stores an empty password.
    if (m_unreadablePassword) {
        password = *m_unreadablePassword;
    } else if (!Password().empty() && Password() == m_storedPlain && core::IsProtectedSecret(m_storedForm)) {
        password = m_storedForm;
    } else if (!Password().empty()) {
        password = protectedpassword::Protect(Password(), sessionId);
        // The new pair lets the next save reuse this form while the password stays the same.
        m_storedPlain = Password();
        m_storedForm = password;
    }
    pugi::xml_node endpoint = EnsureEndpoint(document, sessionId, ServerAttribute, ServerOf(url));
    ConverterConfiguration::ValidatePathBox(WorkingDirectoryLabel, m_workingDirectory);
    ConverterConfiguration::ValidatePathBox(DownloadCacheLabel, m_downloadCache);
    ConverterConfiguration::SetChildText(endpoint, RepositoryElement, url);
    ConverterConfiguration::SetChildText(endpoint, UserElement, User());
    ConverterConfiguration::SetChildText(endpoint, PasswordElement, password);
    ConverterConfiguration::SetChildText(endpoint, WorkingDirectoryElement,
                                         m_workingDirectory->text().trimmed().toStdString());
    ConverterConfiguration::SetChildText(endpoint, DownloadCacheElement,
                                         m_downloadCache->text().trimmed().toStdString());
}

} // namespace vantrel::setwright
