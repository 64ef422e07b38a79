/*
 * Edits the source endpoint of a CVS session and keeps a typed password out of both the box and
 * the document. Text changes flow through Remember into copies under m_fieldsLock, which the
 * getters read so that they never touch a widget from another thread. TakePasswordOutOfTheBox
 * moves a root with a password into m_typedRoot and shows the redacted one; CVSROOT joins the two
 * again. Loading forgets the typed root, and saving writes only what the box shows after
 * redaction.
 */
#include "configuration/program/cvs/CVSConnectionPage.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/shared/TopLevelChooser.h"
#include "platform/core/Secrets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace vantrel::setwright {

using configuration::ConverterConfiguration;

CVSConnectionPage::CVSConnectionPage() : FolderConnectionPage("Source", 84) {
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(tr(text), this);
        l->setGeometry(8, y, 150, 24);
    };
    label("CVS root:", 12);
    label("Module:", 48);
    m_root = new QLineEdit(this);
    m_root->setObjectName("CVSROOT");
    m_root->setGeometry(160, 12, 432, 24);
    m_root->setPlaceholderText(":pserver:user@host:/repository");
    m_module = new QLineEdit(this);
    m_module->setObjectName("Module");
    m_module->setGeometry(160, 48, 336, 24);
    m_chooseModule = new QPushButton(tr("Choose..."), this);
    m_chooseModule->setObjectName("ChooseModule");
    m_chooseModule->setGeometry(504, 48, 88, 24);
    m_chooser = new TopLevelChooser(this, m_module, m_chooseModule, tr(ChooserTitle));
    Arrange({m_root, m_module}, {m_chooseModule});
    // The base class has already made the working directory box, so it can be connected here with
    // the page's own two.
    for (QLineEdit* box : {m_root, m_module, m_workingDirectory}) {
        connect(box, &QLineEdit::textChanged, this, [this] { Remember(); });
    }
    for (QLineEdit* box : {m_root, m_module}) {
        connect(box, &QLineEdit::textChanged, this, [] { MarkModified(); });
    }
    // Waits for the end of editing, since redacting at each key press would change the text under
    // the user's hands.
    connect(m_root, &QLineEdit::editingFinished, this, [this] { TakePasswordOutOfTheBox(); });
}

void CVSConnectionPage::TakePasswordOutOfTheBox() {
    const std::string typed = m_root->text().trimmed().toStdString();
    const std::string root = core::RedactCvsRoot(typed);
    if (root == typed) {
        return;
    }
    {
        std::lock_guard guard(m_fieldsLock);
        m_typedRoot = typed;
    }
    // A newly typed password earns its own warning at the next save.
    m_passwordWarned = false;
    // Blocked signals mean Remember does not run here, so m_rootText may still hold the password.
    // CVSROOT allows for that by redacting both sides of its comparison.
    const QSignalBlocker blocker(m_root);
    m_root->setText(QString::fromStdString(root));
}

void CVSConnectionPage::Remember() {
    std::lock_guard guard(m_fieldsLock);
    m_rootText = m_root->text().trimmed().toStdString();
    m_moduleText = m_module->text().trimmed().toStdString();
    m_workingText = m_workingDirectory->text().trimmed().toStdString();
}

std::string CVSConnectionPage::CVSROOT() const {
    std::lock_guard guard(m_fieldsLock);
    // The typed root counts only while it and the box differ in nothing but the password. Once the
    // user changes the host or path, the redacted forms differ and the box's text is used, without
    // the old password.
    if (!m_typedRoot.empty() && core::RedactCvsRoot(m_typedRoot) == core::RedactCvsRoot(m_rootText)) {
        return m_typedRoot;
    }
    return m_rootText;
}

std::string CVSConnectionPage::Module() const {
    std::lock_guard guard(m_fieldsLock);
    return m_moduleText;
}

std::string CVSConnectionPage::WorkingDirectory() const {
    std::lock_guard guard(m_fieldsLock);
    return m_workingText;
}

void CVSConnectionPage::SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser) {
    m_chooser->SetBrowser(std::move(browser));
}

const std::shared_ptr<configuration::RepositoryBrowser>& CVSConnectionPage::Browser() const {
    return m_chooser->Browser();
}

std::string CVSConnectionPage::ServerOf(const std::string& root) {
    const auto at = root.find('@');
    if (at == std::string::npos) {
        return DefaultServer;
    }
    // For ":pserver:user@host:/repository" the search starts after the '@' and stops at the next
    // ':', which gives "host". With neither ':' nor '/' after the '@', the rest of the root is the
    // host.
    const auto end = root.find_first_of(":/", at + 1);
    return root.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

void CVSConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node endpoint = Endpoint(document, sessionId);
    {
        // Filling the boxes from the document must not mark the configuration as modified. The
        // blocked signals also skip Remember, which is why it is called at the end.
        const QSignalBlocker root(m_root);
        const QSignalBlocker module(m_module);
        // A root stored by hand with its password is shown, and kept, without it.
        m_root->setText(QString::fromStdString(
            core::RedactCvsRoot(ConverterConfiguration::ReadChildText(endpoint, RootElement))));
        m_module->setText(
            QString::fromStdString(ConverterConfiguration::ReadChildText(endpoint, ModuleElement)));
    }
    LoadFolders(endpoint);
    {
        // A password typed for an earlier root must not carry over to the loaded one. The lock
        // ends before Remember, which takes the same non-recursive mutex.
        std::lock_guard guard(m_fieldsLock);
        m_typedRoot.clear();
    }
    Remember();
}

void CVSConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    // A save can come while the cursor is still in the box, before editing has finished.
    TakePasswordOutOfTheBox();
    const std::string root = m_root->text().trimmed().toStdString();
    // CVSROOT differs from the box's root only while a typed password is held. The exchange raises
    // the flag in the same step, so later saves stay quiet until another password is typed.
    if (CVSROOT() != root && !std::exchange(m_passwordWarned, true)) {
        configuration::detail::ShowMessage(
            this, configuration::ResourceStrings::ProgramName(),
            "The CVS root of session " + sessionId +
                " held a password; it was removed and is not stored. cvs asks for it at the log-in.",
            core::PromptLevel::Warning);
    }
    pugi::xml_node endpoint = EnsureEndpoint(document, sessionId, ServerAttribute, ServerOf(root));
    // Both path boxes are checked before the first child text is written.
    ConverterConfiguration::ValidatePathBox(WorkingDirectoryLabel, m_workingDirectory);
    ConverterConfiguration::ValidatePathBox(DownloadCacheLabel, m_downloadCache);
    ConverterConfiguration::SetChildText(endpoint, RootElement, root);
    ConverterConfiguration::SetChildText(endpoint, ModuleElement, m_module->text().trimmed().toStdString());
    ConverterConfiguration::SetChildText(endpoint, WorkingDirectoryElement,
                                         m_workingDirectory->text().trimmed().toStdString());
    ConverterConfiguration::SetChildText(endpoint, DownloadCacheElement,
                                         m_downloadCache->text().trimmed().toStdString());
}

} // namespace vantrel::setwright
