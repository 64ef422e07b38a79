/*
 * Builds the connection page with the two local folder rows and moves their texts between the
 * boxes and the session's Source element. The protected constructor creates the controls, and
 * Arrange then puts them into the row layout, after any controls a derived page adds. Loading goes
 * through Endpoint, which accepts a missing element; saving goes through EnsureEndpoint, which
 * creates it. LoadFolders and SaveFolders work on an endpoint node alone, so a derived page can
 * use them with its own fields.
 */
#include "configuration/program/shared/FolderConnectionPage.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace vantrel::setwright {

using configuration::ConverterConfiguration;

// Calls Arrange itself because the constructor it delegates to leaves that step out: a derived
// page still has to build its own controls first. Both lists are empty here, so the layout holds
// just the folder controls.
FolderConnectionPage::FolderConnectionPage() : FolderConnectionPage("Source", 12) {
    Arrange({}, {});
}

FolderConnectionPage::FolderConnectionPage(const std::string& title, int top) {
    setObjectName("ConnectionPage");
    setWindowTitle(tr(title.c_str()));
    // The folder rows start at top and top + 36 and are 24 high, so the page ends 12 below the
    // second one: with top = 12 the rows start at 12 and 48, and the height is 84.
    resize(600, top + 72);
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(tr(text), this);
        l->setGeometry(8, y, 150, 24);
    };
    label("Working directory:", top);
    label("Download cache:", top + 36);
    m_workingDirectory = new QLineEdit(this);
    m_workingDirectory->setObjectName("WorkingDirectory");
    m_workingDirectory->setGeometry(160, top, 336, 24);
    m_downloadCache = new QLineEdit(this);
    m_downloadCache->setObjectName("DownloadCacheDirectory");
    m_downloadCache->setGeometry(160, top + 36, 336, 24);
    m_browseWorking = new QPushButton(tr("Browse..."), this);
    m_browseWorking->setObjectName("BrowseWorkingDirectory");
    m_browseWorking->setGeometry(504, top, 88, 24);
    m_browseCache = new QPushButton(tr("Browse..."), this);
    m_browseCache->setObjectName("BrowseDownloadCacheDirectory");
    m_browseCache->setGeometry(504, top + 36, 88, 24);
    for (QLineEdit* box : {m_workingDirectory, m_downloadCache}) {
        connect(box, &QLineEdit::textChanged, this, [] { MarkModified(); });
    }
    connect(m_browseWorking, &QPushButton::clicked, this, [this] {
        configuration::detail::GuardSlot(
            this, [this] { configuration::FormHelpers::BrowseFolderInto(m_workingDirectory); });
    });
    connect(m_browseCache, &QPushButton::clicked, this, [this] {
        configuration::detail::GuardSlot(
            this, [this] { configuration::FormHelpers::BrowseFolderInto(m_downloadCache); });
    });
}

// Both lists come by value, so adding the folder controls leaves the caller's vectors alone. The
// caller's controls come first and the folder boxes and buttons last. The current size becomes the
// minimum, so the page must have its final starting size before this call.
void FolderConnectionPage::Arrange(std::vector<QWidget*> rows, std::vector<QWidget*> columns) {
    setMinimumSize(size());
    rows.push_back(m_workingDirectory);
    rows.push_back(m_downloadCache);
    columns.push_back(m_browseWorking);
    columns.push_back(m_browseCache);
    auto* layout = new configuration::RowLayout(this, 2);
    for (QWidget* control : rows) {
        layout->AddRow({control});
    }
    for (QWidget* control : columns) {
        layout->AddColumn({control});
    }
    layout->Arrange();
}

pugi::xml_node FolderConnectionPage::Endpoint(pugi::xml_document& document, const std::string& sessionId) {
    // A null pugi node gives a null child, so a missing session and a missing Source element both
    // end as an empty node, without an exception.
    return ConverterConfiguration::FindSession(document, sessionId).child(SourceElement);
}

pugi::xml_node FolderConnectionPage::EnsureEndpoint(pugi::xml_document& document,
                                                    const std::string& sessionId,
                                                    const std::string& serverAttribute,
                                                    const std::string& server) {
    pugi::xml_node session = ConverterConfiguration::FindSession(document, sessionId);
    // Without this check a missing session would go unnoticed: pugi ignores writes to a null node,
    // and the user's folders would be lost without a message.
    if (!session) {
        throw std::runtime_error("The configuration has no session '" + sessionId + "'.");
    }
    pugi::xml_node endpoint = session.child(SourceElement);
    if (!endpoint) {
        endpoint = ConverterConfiguration::AppendElement(session, SourceElement);
        ConverterConfiguration::AddAttribute(endpoint, serverAttribute, server);
    }
    return endpoint;
}

void FolderConnectionPage::LoadFolders(const pugi::xml_node& endpoint) {
    for (auto [box, path] : {std::pair{m_workingDirectory, WorkingDirectoryElement},
                             std::pair{m_downloadCache, DownloadCacheElement}}) {
        // setText emits textChanged, which would mark the file modified just because it was
        // loaded. The blocker lasts for one pass of the loop, so each box signals again once it is
        // filled.
        const QSignalBlocker blocker(box);
        box->setText(QString::fromStdString(ConverterConfiguration::ReadChildText(endpoint, path)));
    }
}

void FolderConnectionPage::SaveFolders(pugi::xml_node endpoint) {
    // Both boxes are checked before the first write, so a check that throws leaves both folder
    // elements as they were.
    ConverterConfiguration::ValidatePathBox(WorkingDirectoryLabel, m_workingDirectory);
    ConverterConfiguration::ValidatePathBox(DownloadCacheLabel, m_downloadCache);
    ConverterConfiguration::SetChildText(endpoint, WorkingDirectoryElement,
                                         m_workingDirectory->text().trimmed().toStdString());
    ConverterConfiguration::SetChildText(endpoint, DownloadCacheElement,
                                         m_downloadCache->text().trimmed().toStdString());
}

void FolderConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    LoadFolders(Endpoint(document, sessionId));
}

void FolderConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    // This page has no server field, so a newly created element gets an empty Server attribute,
    // while an existing one keeps its value.
    SaveFolders(EnsureEndpoint(document, sessionId, ServerAttribute, ""));
}

} // namespace vantrel::setwright
