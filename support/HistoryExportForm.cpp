/*
 * Drives a window that finds empty file versions in a TFS history, reads the histories of the
 * items found, and writes the result as XML or as empty cache files. Each long step runs as a job
 * on one ToolWorker, and its closing callback sets the status line. The scan fills the shared
 * entry list; the history read, the export and the cache step work on snapshots of it, so without
 * a scan they find nothing to do. The jobs hold their own shared pointers to the lists they fill
 * and leave the widgets to the callbacks.
 */
#include "support/HistoryExportForm.h"

#include "support/FormControls.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ResourceStrings.h"
#include "converters/tfs/TFSProvider.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/core/UserPrompt.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "support/HistoryScan.h"
#include "support/ServerPathListFormatter.h"
#include "support/ToolWorker.h"

#include "support/QtSafeVersionControlServer.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <pugixml.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace vantrel::support {

using namespace form;

namespace {

constexpr const char* TfsFactoryClass = "TFSProviderFactory";

// Puts the window's title on each message, so callers give only the text and, for more than plain
// information, a level.
void Message(const std::string& text, core::PromptLevel level = core::PromptLevel::Information) {
    form::ShowMessage(HistoryExportForm::Title, text, level);
}

// Appends one entry node, both for the scanned list and below each item's history, so the two
// parts share a layout. The change type is written normalised: Add with Edit and Encoding comes
// out as Add alone.
void WriteEntry(pugi::xml_node parent, const HistoryEntry& entry) {
    auto node = parent.append_child(HistoryExportForm::ExportEntry);
    const auto child = [&node](const char* name, const std::string& text) {
        node.append_child(name).text().set(text.c_str());
    };
    child("Changeset", std::to_string(entry.ChangesetId));
    child("Created", entry.Created.ToIsoString());
    child("ServerPath", entry.ServerPath);
    child("ItemId", std::to_string(entry.ItemId));
    child("Comment", entry.Comment);
    child("ChangeType", tfs::ToString(HistoryReader::Normalised(entry.ChangeType)));
    child("Empty", entry.Empty ? "True" : "False");
}

// What the cache step did.
struct CacheCounts {
    // Each entry the job gets through raises exactly one of these three counts.
    int Made = 0;
    int Existing = 0;
    int Skipped = 0;
};

// Creates the empty entry: never replaces a file, never follows a link.
bool CreateEmptyFile(const std::string& path) {
    // The open below creates the file but no missing parent folder, so the folders have to exist
    // first.
    core::CreateDirectories(std::filesystem::path(path).parent_path().string());
    // O_EXCL makes the test for an existing file and the creation one step, so a file that another
    // process creates in the meantime is kept.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // An existing file is an ordinary result that the caller counts; any other error throws.
        if (errno == EEXIST) {
            return false;
        }
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
    ::close(fd);
    return true;
}

} // namespace

// The configuration is opened first, because the session list and the server choice are filled
// from it.
HistoryExportForm::HistoryExportForm(const std::string& configurationPath)
    : m_tool(ToolConfiguration::Open(configurationPath)), m_entries(std::make_shared<HistoryList>()),
      m_itemHistories(std::make_shared<ItemHistories>()) {
    setObjectName("HistoryExportForm");
    setWindowTitle(QString("%1 - %2").arg(Title, Q(configurationPath)));
    resize(700, 460);
    (new QLabel("Session:", this))->setGeometry(12, 15, 70, 20);
    m_sessions = new QComboBox(this);
    m_sessions->setObjectName("sessions");
    m_sessions->setEditable(false);
    m_sessions->setGeometry(86, 12, 220, 24);
    (new QLabel("Server:", this))->setGeometry(320, 15, 60, 20);
    m_server = new QComboBox(this);
    m_server->setObjectName("server");
    m_server->setGeometry(384, 12, 150, 24);
    m_status = new QLineEdit(this);
    m_status->setObjectName("status");
    m_status->setEnabled(false);
    m_status->setGeometry(544, 12, 144, 24);
    m_scan = Button(this, "Scan", {12, 44, 100, 26});
    m_histories = Button(this, "Item histories", {120, 44, 120, 26});
    m_export = Button(this, "XML export...", {248, 44, 120, 26});
    m_cache = Button(this, "Empty cache files...", {376, 44, 150, 26});
    m_cancel = Button(this, "Cancel", {588, 44, 100, 26});
    m_results = new QTreeWidget(this);
    m_results->setObjectName("results");
    m_results->setGeometry(12, 78, 690, 413);
    m_results->setColumnCount(3);
    m_results->setHeaderLabels({"Changeset", "Server path", "Comment"});
    m_results->setColumnWidth(0, 75);
    m_results->setColumnWidth(1, 300);
    m_results->setColumnWidth(2, 300);
    m_results->setRootIsDecorated(false);
    m_results->setAllColumnsShowFocus(true);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setUniformRowHeights(true);
    auto* layout = new configuration::GridLayout(this, -14, -31);
    layout->AddRow({m_results});
    layout->Arrange();

    for (const auto& name : m_tool.SessionNames()) {
        m_sessions->addItem(Q(name));
    }
    // The selection has to stand before Session() is called below, because that looks the session
    // up by the box's current text.
    m_sessions->setCurrentIndex(0);
    m_server->addItems({"Source server", "Target server"});
    // The target is preselected because it can be read for either kind of session, while the
    // source needs a TFS-to-TFS one.
    m_server->setCurrentIndex(TargetServer);
    // Decided once, by the first session, as the window opens.
    m_server->setEnabled(IsTfsToTfs(Session()));

    m_worker = new ToolWorker(this);
    connect(m_scan, &QPushButton::clicked, this, &HistoryExportForm::Scan);
    connect(m_histories, &QPushButton::clicked, this, &HistoryExportForm::ReadHistories);
    connect(m_export, &QPushButton::clicked, this, &HistoryExportForm::Export);
    connect(m_cache, &QPushButton::clicked, this, &HistoryExportForm::MakeCacheFiles);
    // Cancel goes straight to the worker without the busy check, as it is meant for a running job.
    connect(m_cancel, &QPushButton::clicked, m_worker, &ToolWorker::Cancel);
}

// The callbacks of a job capture this form, so a running job has to be over before the members go
// away.
HistoryExportForm::~HistoryExportForm() {
    m_worker->CancelAndWait();
}

// Looks the session up anew on each call, so the result follows the current choice in the box. A
// name that finds nothing throws, so callers need no null check.
const toolkit::VersionControlSessionConfiguration& HistoryExportForm::Session() const {
    const auto* session = m_tool.Configuration->VC()->Find(m_sessions->currentText().toStdString());
    if (!session) {
        throw std::runtime_error("no session is selected");
    }
    return *session;
}

// The factory class name may stand anywhere in the provider's type text, so a type with a
// namespace in front matches too. A provider id that the configuration does not know gives false.
bool HistoryExportForm::IsTfsToTfs(const toolkit::VersionControlSessionConfiguration& session) const {
    const auto* provider = m_tool.Configuration->FindProvider(session.ProviderId);
    return provider && provider->ProviderType.find(TfsFactoryClass) != std::string::npos;
}

// Goes from the chosen side to a server name, from the name to an entry of the configuration's
// server list, and from that entry's Uri to a collection. The target's name stands in the session
// itself, while the source's is read from the session's source XML.
std::shared_ptr<tfs::TfsTeamProjectCollection> HistoryExportForm::OpenServer(bool source) {
    const auto& session = Session();
    std::string name = session.Target.Server;
    if (source) {
        if (!IsTfsToTfs(session)) {
            Message(Format(NoSourceMessage, {session.Id}), core::PromptLevel::Warning);
            return nullptr;
        }
        name = converters::tfs::TFSProvider(session.SourceXml).Server();
    }
    const auto* server = m_tool.Configuration->FindServer(name);
    if (!server) {
        Message("The TFS server \"" + name + "\" of the session " + session.Id +
                    " is not in the configuration's server list.",
                core::PromptLevel::Error);
        return nullptr;
    }
    try {
        return tfs::TfsTeamProjectCollection::Open(server->Uri);
    } catch (const std::exception& failure) {
        Message(std::string("The TFS server cannot be opened: ") + failure.what(), core::PromptLevel::Error);
        return nullptr;
    }
}

// Scan, ReadHistories, Export and MakeCacheFiles call this before anything else, so that no job
// starts over a running one and no export is written from lists that are still being filled.
bool HistoryExportForm::RefuseWhenBusy() {
    if (m_worker->IsBusy()) {
        Message(BusyMessage, core::PromptLevel::Warning);
        return true;
    }
    return false;
}

// Clears the old result, then scans the chosen server on the worker. Rows are added while the job
// runs and rebuilt when it ends.
void HistoryExportForm::Scan() {
    if (RefuseWhenBusy()) {
        return;
    }
    m_status->setText(StartText);
    const bool source = m_server->currentIndex() == SourceServer;
    auto collection = OpenServer(source);
    if (!collection) {
        // OpenServer has already told the user why, so only the reading text has to go.
        m_status->clear();
        return;
    }
    std::vector<std::string> paths;
    for (const auto& mapping : Session().Mappings) {
        paths.push_back(source ? mapping.Source : mapping.Target);
    }
    // One scan covers all mappings, so the paths of the chosen side are turned into the single
    // root text that the reader takes.
    const std::string root = ServerPathListFormatter::Format(paths);
    // Cleared only once the server is open, so a failed opening leaves the earlier result
    // standing. The item histories go too, because they were read for the old entries.
    m_entries->Clear();
    m_itemHistories->Clear();
    m_results->clear();
    m_shown = 0;
    // The job gets its own reference to the list, so it does not have to go through the form.
    auto entries = m_entries;
    m_worker->Start(
        [collection, root, entries](ToolWorker::Context& context) {
            HistoryReader::ReadEmptyVersions(
                collection->GetVersionControlServer(), root, *entries,
                [&context] { return context.CancellationPending(); },
                [&context](int percent, int state) {
                    // The closing report of 100 carries an end state and no changeset number, so
                    // it is kept off the status line. Before that the number is the next upper
                    // bound: with 1200 as the oldest changeset read, the line shows 1199.
                    if (percent < 100) {
                        context.Progress(std::to_string(state));
                    }
                });
        },
        [this](const std::string& line) {
            AddNewRows();
            m_status->setText(Q(line));
        },
        [this](const ToolWorker::Outcome& outcome) {
            // The reader turns the list round when it ends, so the rows added during the run stand
            // in the opposite order and are built anew.
            RefillRows();
            Ended(outcome.Failed, outcome.Cancelled, outcome.Error);
        });
}

void HistoryExportForm::ReadHistories() {
    if (RefuseWhenBusy()) {
        return;
    }
    m_status->setText(StartText);
    auto collection = OpenServer(m_server->currentIndex() == SourceServer);
    if (!collection) {
        m_status->clear();
        return;
    }
    // The job works on this copy. If nothing was scanned it is empty, and the job only clears the
    // histories and ends as done.
    const auto entries = m_entries->Snapshot();
    auto histories = m_itemHistories;
    m_worker->Start(
        [collection, entries, histories](ToolWorker::Context& context) {
            HistoryReader::ReadItemHistories(collection->GetVersionControlServer(), entries, *histories,
                                             [&context] { return context.CancellationPending(); });
        },
        {},
        [this](const ToolWorker::Outcome& outcome) {
            Ended(outcome.Failed, outcome.Cancelled, outcome.Error);
        });
}

// A failure goes before a cancellation and also shows a message, while a cancellation only changes
// the status text. The flag set here is what the export writes as its Complete attribute.
void HistoryExportForm::Ended(bool failed, bool cancelled, const std::string& error) {
    m_complete = !failed && !cancelled;
    if (failed) {
        m_status->setText(Q(Format(FailedText, {error})));
        Message(Format(FailedText, {error}), core::PromptLevel::Error);
    } else {
        m_status->setText(cancelled ? CancelledText : DoneText);
    }
}

// m_shown counts the rows in the table and so is also the index of the first entry not yet shown.
// With 40 rows and 43 entries, From(40) gives three entries and m_shown ends at 43. This holds
// only while the list grows at its end.
void HistoryExportForm::AddNewRows() {
    for (const auto& entry : m_entries->From(m_shown)) {
        auto* row = new QTreeWidgetItem(m_results);
        row->setText(0, QString::number(entry.ChangesetId));
        row->setText(1, Q(entry.ServerPath));
        row->setText(2, Q(entry.Comment));
        ++m_shown;
    }
}

// After the list is reversed, m_shown no longer tells which entries are shown, so it goes back to
// 0 and the whole list is added again.
void HistoryExportForm::RefillRows() {
    m_results->clear();
    m_shown = 0;
    AddNewRows();
}

void HistoryExportForm::WriteExport(const std::string& path) const {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    auto root = document.append_child(ExportRoot);
    // A cancelled or failed run's lists must not pass for the whole history.
    root.append_attribute(ExportComplete) = m_complete ? "true" : "false";
    auto entries = root.append_child(ExportEntries);
    for (const auto& entry : m_entries->Snapshot()) {
        WriteEntry(entries, entry);
    }
    auto histories = root.append_child(ExportHistories);
    for (const auto& [itemPath, list] : m_itemHistories->Snapshot()) {
        auto item = histories.append_child(ExportItem);
        item.append_child(ExportPath).text().set(itemPath.c_str());
        for (const auto& entry : list) {
            WriteEntry(item, entry);
        }
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    // The document is finished in memory before the file is touched, so an error while building it
    // leaves an earlier export as it was.
    core::WriteFileAtomically(path, out.str());
}

void HistoryExportForm::Export() {
    if (RefuseWhenBusy()) {
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, "Export the history", QString(), "History export (*.xml)", nullptr,
                                     QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) {
        return;
    }
    // This runs as a slot, and Qt does not support exceptions that leave a slot, so a failed write
    // becomes a message here.
    try {
        WriteExport(path.toStdString());
    } catch (const std::exception& failure) {
        Message(std::string("The export cannot be written: ") + failure.what(), core::PromptLevel::Error);
    }
}

// The folder and, where needed, the source server are settled here; the files are then made on the
// worker. For a TFS-to-TFS session each version is first checked at the source, while for other
// sessions the entries are taken as the scan left them.
void HistoryExportForm::MakeCacheFiles() {
    if (RefuseWhenBusy()) {
        return;
    }
    const auto& session = Session();
    const bool tfsToTfs = IsTfsToTfs(session);
    QString start;
    if (tfsToTfs) {
        try {
            start = Q(converters::tfs::TFSProvider(session.SourceXml).DownloadCacheDirectory());
        } catch (const std::exception&) {
            // A source element that does not read starts the chooser nowhere in particular.
        }
    }
    QFileDialog dialog(this, "Choose the download cache folder", start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const std::string folder = dialog.selectedFiles().front().toStdString();
    // The download step trusts what it finds in the cache: for a TFS-to-TFS session only versions
    // the source confirms empty get a file.
    std::shared_ptr<tfs::TfsTeamProjectCollection> source;
    if (tfsToTfs) {
        // The source is opened whatever the server box says, because the versions have to be
        // confirmed there.
        source = OpenServer(true);
        if (!source) {
            return;
        }
    }
    m_status->setText(StartText);
    const auto entries = m_entries->Snapshot();
    // Shared between the job, which counts, and the closing callback, which reads the totals after
    // the job has ended.
    auto counts = std::make_shared<CacheCounts>();
    m_worker->Start(
        [source, entries, folder, counts](ToolWorker::Context& context) {
            for (const auto& entry : entries) {
                // Checked before each entry; files made up to a cancellation stay in place.
                context.ThrowIfCancelled();
                if (source) {
                    bool empty = false;
                    try {
                        // Asks for the item as it was at the entry's changeset, because another
                        // version of it may have content.
                        const auto item = source->GetVersionControlServer().GetItem(
                            entry.ServerPath, tfs::VersionSpec::Changeset(entry.ChangesetId));
                        empty = !item.IsFolder() && item.ContentLength == 0;
                    } catch (const tfs::VersionControlException&) {
                        // Not there at that changeset (or no such changeset): nothing to confirm.
                    }
                    if (!empty) {
                        ++counts->Skipped;
                        continue;
                    }
                }
                const std::string path =
                    converters::tfs::TFSProvider::CachePath(folder, entry.ChangesetId, entry.ServerPath);
                if (CreateEmptyFile(path)) {
                    ++counts->Made;
                } else {
                    ++counts->Existing;
                }
            }
        },
        {},
        [this, counts](const ToolWorker::Outcome& outcome) {
            // A run that succeeds does not go through Ended: it shows its counts and leaves
            // m_complete alone, as it has read no history into the lists.
            if (outcome.Failed || outcome.Cancelled) {
                Ended(outcome.Failed, outcome.Cancelled, outcome.Error);
                return;
            }
            // Of ten entries, seven made and one already there leave two skipped. Without a source
            // to check against, the last number is 0.
            m_status->setText(
                Q(Format(CacheText, {std::to_string(counts->Made), std::to_string(counts->Existing),
                                     std::to_string(counts->Skipped)})));
        });
}

} // namespace vantrel::support
