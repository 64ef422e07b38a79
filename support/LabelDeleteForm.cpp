/*
 * Lets the user search for label names, choose some and delete them on a worker, one name after
 * another. Delete takes the selection, looks up the scopes in which each name would be removed,
 * and asks for confirmation before the job starts. The job and its completion share a Deletion
 * record: the job writes what it deleted and where it stopped, and the completion updates the
 * list, the buttons and the status from it. An answer of No and the end of a job both lead to
 * Finish, which emits Done.
 */
#include "support/LabelDeleteForm.h"

#include "support/FormControls.h"

#include "configuration/common/ResourceStrings.h"
#include "platform/core/Text.h"
#include "platform/core/UserPrompt.h"
#include "platform/tfs/VersionControlPath.h"
#include "support/QtSafeVersionControlServer.h"
#include "support/ToolWorker.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <set>
#include <vector>

namespace vantrel::support {

using namespace form;

namespace {

void Message(const std::string& text, core::PromptLevel level = core::PromptLevel::Information) {
    form::ShowMessage(LabelDeleteForm::Title, text, level);
}

// What a deletion run did: the names deleted, in order, and the first failure.
struct Deletion {
    // These are the leading entries of the chosen names, since the job stops at the first failure.
    // Failed stays empty when no deletion threw.
    std::vector<std::string> Deleted;
    std::string Failed;
    std::string Error;
};

} // namespace

LabelDeleteForm::LabelDeleteForm() : m_picker(this) {
    setObjectName("LabelDeleteForm");
    setWindowTitle(Title);
    resize(420, 360);
    (new QLabel("Name pattern:", this))->setGeometry(12, 15, 96, 20);
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName("pattern");
    m_pattern->setGeometry(112, 12, 200, 24);
    m_search = new QPushButton("Search", this);
    m_search->setGeometry(320, 11, 88, 26);
    (new QLabel("Scope:", this))->setGeometry(12, 45, 96, 20);
    m_scope = new QLineEdit(DefaultScope, this);
    m_scope->setObjectName("scope");
    m_scope->setGeometry(112, 42, 200, 24);
    m_delete = new QPushButton("Delete", this);
    m_delete->setGeometry(320, 41, 88, 26);
    m_names = new QListWidget(this);
    m_names->setObjectName("names");
    m_names->setGeometry(12, 76, 396, 248);
    m_names->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_status->setGeometry(12, 330, 396, 20);

    m_worker = new ToolWorker(this);
    connect(m_search, &QPushButton::clicked, this, &LabelDeleteForm::Search);
    connect(m_delete, &QPushButton::clicked, this, &LabelDeleteForm::Delete);
}

LabelDeleteForm::~LabelDeleteForm() {
    // The completion uses this window's widgets, so the worker has to stop before they go.
    m_worker->CancelAndWait();
}

void LabelDeleteForm::Search() {
    if (core::Trim(m_pattern->text().toStdString()).empty()) {
        // A blank pattern is replaced in the field itself, so the user sees which search ran.
        m_pattern->setText(DefaultPattern);
    }
    const std::string pattern = core::Trim(m_pattern->text().toStdString());
    auto* server = m_picker.VersionControlServer();
    if (!server) {
        return;
    }
    LabelNameList::Fill(*server, pattern, core::Trim(m_scope->text().toStdString()), *m_names, *m_status,
                        Title);
}

void LabelDeleteForm::Delete() {
    std::vector<std::string> names;
    for (const auto* item : m_names->selectedItems()) {
        names.push_back(item->text().toStdString());
    }
    if (names.empty()) {
        Message(NoSelectionMessage, core::PromptLevel::Warning);
        return;
    }
    auto* server = m_picker.VersionControlServer();
    if (!server) {
        return;
    }
    // Read once, here, so the question and the deletion use the same scope even if the field was
    // edited after the list was filled.
    const std::string scope = core::Trim(m_scope->text().toStdString());
    // The deletion removes the name in every scope at or below the given one: name them all.
    std::vector<std::string> removed;
    try {
        // An empty scope gives an empty root, which lets labels of every scope pass the test
        // below.
        const std::string root = scope.empty() ? std::string() : tfs::VersionControlPath::Normalize(scope);
        for (const auto& name : names) {
            bool any = false;
            // The query takes the name as a pattern and may bring back others, so only labels with
            // an equal name, ignoring case, and a scope at or below the root are listed.
            for (const auto& label : server->QueryLabels(name, root, "", false)) {
                if (core::EqualsIgnoreCase(label.Name, name) &&
                    (root.empty() || tfs::VersionControlPath::IsSubItem(label.Scope, root))) {
                    removed.push_back(label.Name + "@" + label.Scope);
                    any = true;
                }
            }
            if (!any) {
                removed.push_back(name + " (not found)");
            }
        }
    } catch (const std::exception& failure) {
        Message(Format(SearchFailedMessage, {names.front(), failure.what()}), core::PromptLevel::Error);
        return;
    }
    std::string lines;
    for (const auto& line : removed) {
        lines += (lines.empty() ? "" : "\n") + line;
    }
    // The number counts lines, not chosen names: one name held in $/A and $/B gives two lines and
    // the number 2, and a name not found takes a line too.
    if (core::UserPrompt::Current()->AskYesNo(
            Title, Format(ConfirmQuestion, {std::to_string(removed.size()), lines})) !=
        core::PromptAnswer::Yes) {
        Finish("Nothing deleted.");
        return;
    }

    // Both stay disabled until the completion, so no new search or second deletion can begin while
    // the job runs.
    m_search->setEnabled(false);
    m_delete->setEnabled(false);
    m_status->setText("Deleting...");
    auto deletion = std::make_shared<Deletion>();
    m_worker->Start(
        [server, names, scope, deletion](ToolWorker::Context& context) {
            for (const auto& name : names) {
                // This stands outside the inner try, so a cancellation is not recorded as a label
                // that failed.
                context.ThrowIfCancelled();
                try {
                    server->DeleteLabel(name, scope);
                } catch (const std::exception& failure) {
                    // The labels after it stay as they are, as does the list.
                    deletion->Failed = name;
                    deletion->Error = failure.what();
                    return;
                }
                deletion->Deleted.push_back(name);
            }
        },
        {},
        [this, names, deletion](const ToolWorker::Outcome& outcome) {
            const std::set<std::string> deleted(deletion->Deleted.begin(), deletion->Deleted.end());
            // Goes from the last row up because takeItem shifts the rows after the removed one. It
            // also hands ownership of the item to the caller, hence the delete.
            for (int row = m_names->count() - 1; row >= 0; --row) {
                if (deleted.count(m_names->item(row)->text().toStdString())) {
                    delete m_names->takeItem(row);
                }
            }
            m_search->setEnabled(true);
            m_delete->setEnabled(true);
            if (!deletion->Failed.empty() || outcome.Failed) {
                // Names are deleted in order, so the number deleted is also the index of the one
                // that failed. With 5 names, 2 deleted and the third failing, 5 - 2 - 1 = 2 were
                // not tried.
                const std::string failed =
                    deletion->Failed.empty() ? names[deletion->Deleted.size()] : deletion->Failed;
                const std::string error = deletion->Error.empty() ? outcome.Error : deletion->Error;
                const std::size_t untried = names.size() - deletion->Deleted.size() - 1;
                Message(Format(FailedMessage, {std::to_string(deletion->Deleted.size()), failed, error,
                                               std::to_string(untried)}),
                        core::PromptLevel::Error);
                Finish("Deleting " + failed + " failed.");
                return;
            }
            Finish(std::to_string(deletion->Deleted.size()) + " labels deleted.");
        });
}

void LabelDeleteForm::Finish(const std::string& status) {
    m_status->setText(Q(status));
    emit Done();
}

} // namespace vantrel::support
