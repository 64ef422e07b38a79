// Opening and saving the configuration file.
#include "configuration/common/ConfigurationMainForm.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <QComboBox>
#include <QFileDialog>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace vantrel::configuration {

namespace {

// Comments and the declaration are dropped by pugixml's defaults; keeping them here lets a save
// write them back.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_declaration;

// The line of a parse failure, from its byte offset.
int LineAt(const std::string& text, std::ptrdiff_t offset) {
    int line = 1;
    for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(text.size()); ++i) {
        line += text[i] == '\n';
    }
    return line;
}

std::string ParentFolder(const std::string& path) {
    // "/work/demo.xml" gives "/work"; "demo.xml" and "/demo.xml" both give an empty string, which
    // SaveConfiguration takes as no folder to create.
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

} // namespace

void ConfigurationMainForm::OpenWithDialog() {
    if (!EnsureNotRunning() || PromptSave() != core::PromptAnswer::Ok) {
        return;
    }
    // The caption stays still while the file dialog is up. SetTitle(m_title) after it brings the
    // caption level with anything stored meanwhile.
    m_titleFrozen = true;
    QFileDialog dialog(this, tr("Open a configuration"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(ResourceStrings::FileFilter()));
    if (!m_filePath.empty()) {
        dialog.setDirectory(QString::fromStdString(ParentFolder(m_filePath)));
    }
    // Answering No to the save question and then cancelling here loses nothing: the edits and the
    // modified flag are still in place.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_titleFrozen = false;
    SetTitle(m_title);
    if (chosen) {
        OpenConfiguration(dialog.selectedFiles().front().toStdString());
    }
}

// Replaces the open file without asking about unsaved edits; OpenWithDialog does that beforehand.
// Reading, parsing and the checks on the content all fail by exception into one handler, which
// shows the reason and leaves an empty, untitled window.
bool ConfigurationMainForm::OpenConfiguration(const std::string& path) {
    SetFilePath(path);
    try {
        ClearSessions();
        m_document.reset();
        std::string text = core::ReadFile(path);
        const pugi::xml_parse_result parsed = m_document.load_buffer(text.data(), text.size(), ParseOptions);
        if (!parsed) {
            throw std::runtime_error("line " + std::to_string(LineAt(text, parsed.offset)) + ": " +
                                     parsed.description());
        }
        // An empty document element has an empty name, so it is refused here as well.
        if (std::string(m_document.document_element().name()) != "Migration") {
            throw std::runtime_error(std::string("the root element is <") +
                                     m_document.document_element().name() + ">, not <Migration>");
        }
        // Lives to the end of the try block, so neither the first added item nor setCurrentIndex
        // displays a session before the whole list has been accepted.
        const QSignalBlocker blocker(m_chooser);
        for (const pugi::xpath_node& id : m_document.select_nodes("/Migration/VC/Sessions/Session/@Id")) {
            const QString value = QString::fromUtf8(id.attribute().value());
            // An id that occurs twice is listed once, since the chooser and m_sessions identify a
            // session by its id alone.
            if (m_chooser->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
                m_chooser->addItem(value);
            }
        }
        if (m_chooser->count() == 0) {
            throw std::runtime_error("the file holds no version-control session");
        }
        m_chooser->setCurrentIndex(0);
    } catch (const std::exception& e) {
        Message(ResourceStrings::Format(ResourceStrings::OpenFailed(), {path, e.what()}),
                core::PromptLevel::Error);
        // The list may be partly filled and the document partly loaded by now, so both are emptied
        // again.
        ClearSessions();
        m_document.reset();
        SetFilePath("");
        return false;
    }
    // Displaying marks nothing modified; a repair made by the load does.
    DisplaySession(m_chooser->currentText().toStdString());
    // True means the file was read and lists a session. It stays true when no plug-in could load
    // the first one; DisplaySession has reported that, and another may be chosen.
    return true;
}

// Works in stages: pages into the document, folder, write permission, text, trial parse, file.
// Each failure except the trial parse returns false and leaves the modified flag alone.
bool ConfigurationMainForm::SaveConfiguration() {
    if (!EnsureNotRunning()) {
        return false;
    }
    if (m_filePath.empty()) {
        return SaveConfigurationAs();
    }
    // Writes back all sessions displayed since the file was opened, not just the current one;
    // those never displayed keep the content they were loaded with. A page that fails ends the
    // save before the disk is touched.
    for (auto& [id, configuration] : m_sessions) {
        try {
            configuration->SaveSession(m_document, id);
        } catch (const std::exception& e) {
            Message(ResourceStrings::Format(ResourceStrings::PageSaveFailed(), {id, e.what()}),
                    core::PromptLevel::Error);
            return false;
        }
    }
    const std::string& path = m_filePath;
    try {
        if (const std::string folder = ParentFolder(path); !folder.empty()) {
            core::CreateDirectories(folder);
        }
    } catch (const std::exception& e) {
        Message(ResourceStrings::Format(ResourceStrings::SaveFailed(), {path, e.what()}),
                core::PromptLevel::Error);
        return false;
    }
    struct stat status {};
    // A file that does not exist yet fails stat and skips the question. Otherwise it is asked only
    // when nobody has write permission: 0444 has no write bit and asks, 0644 does not.
    if (::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        const auto answer = detail::Ask(this, ResourceStrings::ProgramName(),
                                        ResourceStrings::Format(ResourceStrings::ReadOnlyQuestion(), {path}),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            return false;
        }
        // The mask removes the file type from st_mode and keeps the permission bits; adding the
        // owner's write bit turns 0444 into 0644.
        if (::chmod(path.c_str(), (status.st_mode & 07777) | S_IWUSR) != 0) {
            Message(ResourceStrings::Format(ResourceStrings::SaveFailed(), {path, std::strerror(errno)}),
                    core::PromptLevel::Error);
            return false;
        }
    }
    std::ostringstream out;
    m_document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    try {
        // The parsed result is not used; the call only finds out whether the text would be
        // accepted.
        toolkit::MigrationConfiguration::ParseText(text, path);
    } catch (const std::exception& e) {
        // The run would refuse it; the user hears why, and the file is still saved.
        Message(ResourceStrings::Format(ResourceStrings::SavedFileRefused(), {path, e.what()}));
    }
    try {
        core::WriteFileAtomically(path, text, 0600);
    } catch (const std::exception& e) {
        Message(ResourceStrings::Format(ResourceStrings::SaveFailed(), {path, e.what()}),
                core::PromptLevel::Error);
        return false;
    }
    // Cleared only after the write returned, so a failed save keeps the mark and the user is asked
    // again before the edits are dropped.
    SetModified(false);
    return true;
}

bool ConfigurationMainForm::SaveConfigurationAs() {
    if (!EnsureNotRunning()) {
        return false;
    }
    QFileDialog dialog(this, tr("Save the configuration as"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(ResourceStrings::FileFilter()));
    // A name typed without a suffix gets one: "demo" becomes "demo.xml".
    dialog.setDefaultSuffix("xml");
    if (!m_filePath.empty()) {
        dialog.selectFile(QString::fromStdString(m_filePath));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    // The path must be set before the call: SaveConfiguration comes back here when it is empty.
    // The chosen name is then also the target of later saves.
    SetFilePath(dialog.selectedFiles().front().toStdString());
    return SaveConfiguration();
}

core::PromptAnswer ConfigurationMainForm::PromptSave() {
    if (!m_modified) {
        return core::PromptAnswer::Ok;
    }
    const auto answer =
        detail::Ask(this, ResourceStrings::ProgramName(), ResourceStrings::SaveChangesQuestion(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    switch (answer) {
    case QMessageBox::Yes:
        // A save that fails, or a Save As that is cancelled, counts as Cancel, so the caller does
        // not go on to discard the edits.
        return SaveConfiguration() ? core::PromptAnswer::Ok : core::PromptAnswer::Cancel;
    case QMessageBox::No:
        // The modified flag is left set; callers that go ahead clear it themselves, through
        // ClearSessions or in ExitProgram.
        return core::PromptAnswer::Ok;
    default:
        return core::PromptAnswer::Cancel;
    }
}

} // namespace vantrel::configuration
