/*
 * Lays out a server product's log-on rows from its Shape, loads and saves them in the session's
 * endpoint node, and gives their texts to a browser on another thread. The boxes belong to the
 * window thread: a signalled change runs Remember, which copies all row texts under a lock, and
 * the text getters read only those copies. m_rows and m_texts run in parallel, so an index means
 * the same box in both. Code that fills boxes with their signals blocked has to bring the port
 * filter and the copies up to date itself.
 */
#include "configuration/program/shared/ServerConnectionPage.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/program/shared/PortFilter.h"
#include "configuration/program/shared/TopLevelChooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace vantrel::setwright {

using configuration::ConverterConfiguration;

namespace {

constexpr int RowHeight = 36;

// The five fixed rows are server, port, top-level name, user and password. With two more boxes the
// rows end at 12 + 36 * 7 = 264, which is also where y stands after the constructor's last row; a
// fixed row added there must be counted here.
int RowCount(const std::vector<std::pair<const char*, const char*>>& moreBoxes) {
    return 5 + static_cast<int>(moreBoxes.size());
}

} // namespace

ServerConnectionPage::ServerConnectionPage(Shape shape)
    : FolderConnectionPage("Source", 12 + RowHeight * RowCount(shape.MoreBoxes)), m_shape(std::move(shape)) {
    int y = 12;
    auto row = [this, &y](const char* label, const char* element, int width) {
        auto* l = new QLabel(tr(label), this);
        l->setGeometry(8, y, 150, 24);
        auto* b = new QLineEdit(this);
        b->setObjectName(element);
        b->setGeometry(160, y, width, 24);
        // Recording the row here is what makes loading, Remember and the lookups by element cover
        // it, the product's own boxes included.
        m_rows.emplace_back(element, b);
        y += RowHeight;
        return b;
    };
    m_server = row("Server:", ServerElement, 432);
    m_port = row("Port:", PortElement, 96);
    const int topLevelY = y;
    QLineEdit* topLevel = row(m_shape.TopLevelLabel, m_shape.TopLevelElement, 336);
    m_user = row("User:", UserElement, 432);
    m_password = row("Password:", PasswordElement, 432);
    m_password->setEchoMode(QLineEdit::Password);
    for (const auto& [label, element] : m_shape.MoreBoxes) {
        row(label, element, 432);
    }
    // Remember writes by row index, so the copies need their full size before it first runs.
    m_texts.resize(m_rows.size());
    m_chooseButton = new QPushButton(tr("Choose..."), this);
    m_chooseButton->setObjectName(m_shape.ChooseButtonName);
    m_chooseButton->setGeometry(504, topLevelY, 88, 24);
    m_chooser = new TopLevelChooser(this, topLevel, m_chooseButton, tr(m_shape.ChooserTitle));
    m_portFilter = new PortFilter(m_port);
    {
        // A new session starts at the product's default port.
        const QSignalBlocker blocker(m_port);
        m_port->setText(m_shape.DefaultPort);
    }
    // The filter already watches the box but heard nothing of the default port while signals were
    // blocked, so it is told here.
    m_portFilter->TakeBoxText();
    std::vector<QWidget*> rows;
    for (const auto& [element, box] : m_rows) {
        rows.push_back(box);
    }
    Arrange(rows, {m_chooseButton});
    for (const auto& [element, box] : m_rows) {
        connect(box, &QLineEdit::textChanged, this, [this] { Remember(); });
        // The port filter marks its own accepted changes.
        if (box != m_port) {
            connect(box, &QLineEdit::textChanged, this, [] { MarkModified(); });
        }
    }
    // The default port was set before the boxes were connected, so the copies need this first
    // fill.
    Remember();
}

// Copies all rows on any change. The password keeps its outer blanks, which may be part of it; a
// server typed with a blank on either side is kept without them.
void ServerConnectionPage::Remember() {
    std::lock_guard guard(m_fieldsLock);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const QLineEdit* box = m_rows[i].second;
        m_texts[i] = (box == m_password ? box->text() : box->text().trimmed()).toStdString();
    }
}

// Knows the page's own rows only: the two local folders have no copy here, so asking for one
// throws, while Box finds it.
std::string ServerConnectionPage::Text(const std::string& element) const {
    std::lock_guard guard(m_fieldsLock);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].first == element) {
            return m_texts[i];
        }
    }
    throw std::logic_error("The connection page has no box " + element + ".");
}

// Hands out the widget itself, so it is for the window thread; a loader thread goes through Text.
QLineEdit* ServerConnectionPage::Box(const std::string& element) const {
    if (element == WorkingDirectoryElement) {
        return m_workingDirectory;
    }
    if (element == DownloadCacheElement) {
        return m_downloadCache;
    }
    for (const auto& [name, box] : m_rows) {
        if (name == element) {
            return box;
        }
    }
    throw std::logic_error("The connection page has no box " + element + ".");
}

std::string ServerConnectionPage::Server() const {
    return Text(ServerElement);
}

std::string ServerConnectionPage::PortText() const {
    return Text(PortElement);
}

std::string ServerConnectionPage::TopLevelName() const {
    return Text(m_shape.TopLevelElement);
}

std::string ServerConnectionPage::User() const {
    return Text(UserElement);
}

std::string ServerConnectionPage::Password() const {
    return Text(PasswordElement);
}

void ServerConnectionPage::SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser) {
    m_chooser->SetBrowser(std::move(browser));
}

const std::shared_ptr<configuration::RepositoryBrowser>& ServerConnectionPage::Browser() const {
    return m_chooser->Browser();
}

QString ServerConnectionPage::ShownPassword(const std::string& stored, const std::string&) {
    return QString::fromStdString(stored);
}

std::string ServerConnectionPage::StoredPassword(const std::string&) {
    return m_password->text().toStdString();
}

void ServerConnectionPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    const pugi::xml_node endpoint = Endpoint(document, sessionId);
    {
        // With signals blocked, filling the boxes does not mark the session as modified and does
        // not run Remember once a box.
        std::vector<QSignalBlocker> blockers;
        blockers.reserve(m_rows.size());
        for (const auto& [element, box] : m_rows) {
            blockers.emplace_back(box);
        }
        for (const auto& [element, box] : m_rows) {
            if (box == m_port) {
                box->setText(QString::fromStdString(
                    ConverterConfiguration::ReadChildText(endpoint, PortElement, m_shape.DefaultPort)));
            } else if (box == m_password) {
                box->setText(ShownPassword(ConverterConfiguration::ReadChildText(endpoint, PasswordElement),
                                           sessionId));
            } else {
                box->setText(
                    QString::fromStdString(ConverterConfiguration::ReadChildText(endpoint, element)));
            }
        }
    }
    // Must follow the filling of the boxes, as must Remember below: neither the filter nor the
    // copies saw the new texts.
    m_portFilter->TakeBoxText();
    LoadFolders(endpoint);
    Remember();
}

void ServerConnectionPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    const std::string password = StoredPassword(sessionId);
    pugi::xml_node endpoint =
        EnsureEndpoint(document, sessionId, ServerAttribute, m_server->text().toStdString());
    ConverterConfiguration::ValidatePathBox(WorkingDirectoryLabel, m_workingDirectory);
    ConverterConfiguration::ValidatePathBox(DownloadCacheLabel, m_downloadCache);
    // SaveOrder decides what is written as well as the order: a row it leaves out is not saved,
    // and a name that is neither a row nor a folder makes Box throw partway through the loop.
    for (const char* element : m_shape.SaveOrder) {
        ConverterConfiguration::SetChildText(endpoint, element,
                                             element == std::string(PasswordElement)
                                                 ? password
                                                 : Box(element)->text().trimmed().toStdString());
    }
}

} // namespace vantrel::setwright
