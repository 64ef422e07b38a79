/*
 * Lets the user pick a repository path from a tree that a background thread loads piece by piece.
 * SelectPathInScope prepares a new showing, queues its first load and runs the dialog; expanding
 * an unloaded node queues a further load. RunLoader takes the entries one at a time, asks the
 * browser and posts a copy of the answer to the window thread, where ShowResult or ShowError takes
 * it up. Both threads share a TreeLoader under its lock, and the number of the showing lets late
 * answers be dropped. Loads run outside that lock, so the window does not wait for them.
 */
#include "configuration/common/RepositoryTreeDialog.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"

#include "platform/core/Trace.h"

#include <QApplication>
#include <QTreeWidget>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace vantrel::configuration {

namespace detail {

// What the loader thread and the dialog share. The loader holds it (and the browser) through
// shared_ptr, so a dialog that goes first leaves it nothing freed to touch; Dialog is read and
// written on the window thread only (the queued calls run there).
struct TreeLoader {
    std::mutex Lock;
    std::condition_variable Work;
    // An empty entry is the first load of a showing.
    std::deque<std::optional<RepositoryItemPtr>> Queue;
    // True while the loader works on an entry; it tells this dialog's own loads from others that
    // keep the browser busy.
    bool Processing = false;
    bool Closing = false;
    // Cleared under Lock together with the decision to end, so Enqueue can rely on it: true means
    // that a thread will still look at the queue.
    bool Running = false;
    std::string Scope;
    std::string StartPath;
    std::uint64_t Showing = 0;
    std::shared_ptr<RepositoryBrowser> Browser;
    RepositoryTreeDialog* Dialog = nullptr;
};

namespace {

// Hands a result or an error to the window thread; dropped when the dialog went or moved on.
void Post(const std::shared_ptr<TreeLoader>& loader, std::uint64_t showing, RepositoryItemPtr result,
          bool subtree, std::string error) {
    QMetaObject::invokeMethod(
        qApp,
        [loader, showing, result = std::move(result), subtree, error = std::move(error)] {
            RepositoryTreeDialog* dialog = loader->Dialog;
            {
                // Held for the test alone: ShowResult may expand a node, whose handler takes the
                // same lock.
                std::lock_guard guard(loader->Lock);
                if (!dialog || loader->Showing != showing || loader->Closing) {
                    return;
                }
            }
            if (!dialog->isVisible()) {
                return;
            }
            GuardSlot(dialog, [&] {
                if (result) {
                    dialog->ShowResult(result, subtree);
                } else {
                    dialog->ShowError(error);
                }
            });
        },
        Qt::QueuedConnection);
}

void RunLoader(std::shared_ptr<TreeLoader> loader) {
    while (true) {
        std::optional<RepositoryItemPtr> entry;
        std::string scope;
        std::string startPath;
        std::uint64_t showing = 0;
        std::shared_ptr<RepositoryBrowser> browser;
        {
            std::unique_lock guard(loader->Lock);
            loader->Work.wait(guard, [&] { return loader->Closing || !loader->Queue.empty(); });
            if (loader->Closing || loader->Queue.empty()) {
                loader->Queue.clear();
                loader->Processing = false;
                loader->Running = false;
                return;
            }
            entry = std::move(loader->Queue.front());
            loader->Queue.pop_front();
            loader->Processing = true;
            scope = loader->Scope;
            startPath = loader->StartPath;
            showing = loader->Showing;
            browser = loader->Browser;
        }
        if (!browser) {
            std::lock_guard guard(loader->Lock);
            loader->Processing = false;
            continue;
        }
        try {
            RepositoryItemPtr result;
            // A queued item asks for the subtree at its path. The first load passes an empty path,
            // for which FindChild answers the top item and so the whole tree, and hands over the
            // start path as the initial path.
            if (*entry) {
                result = browser->FindItem(scope, browser->GetItemPath(**entry));
            } else {
                result = browser->FindItem(scope, std::string(), startPath);
            }
            // A Parent marks a subtree. It is read from the result itself, as the clone has none.
            if (result) {
                // The window gets its own copy: the cache goes on changing under later loads.
                Post(loader, showing, result->Clone(), result->Parent != nullptr, {});
            } else if (const std::string error = browser->ErrorMessage(); !error.empty()) {
                Post(loader, showing, nullptr, false, error);
            }
        } catch (const std::exception& e) {
            core::TraceError(std::string(RepositoryTreeDialog::LoadFailedPrefix) + e.what());
            Post(loader, showing, nullptr, false,
                 RepositoryTreeDialog::LoadFailedPrefix + std::string(e.what()));
        }
        std::lock_guard guard(loader->Lock);
        loader->Processing = false;
    }
}

} // namespace

} // namespace detail

RepositoryTreeDialog::RepositoryTreeDialog(QWidget* parent)
    : RepositoryBrowserDialog(QString(), parent), m_loader(std::make_shared<detail::TreeLoader>()) {
    setObjectName("RepositoryTreeDialog");
    m_loader->Dialog = this;
    connect(Tree(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { SetOkEnabled(node && ItemOf(node)); });
    connect(this, &RepositoryBrowserDialog::ExpandRequested, this, [this](QTreeWidgetItem* node) {
        detail::GuardSlot(this, [this, node] {
            bool busy = false;
            {
                std::lock_guard guard(m_loader->Lock);
                // A load by this dialog's own loader does not count as busy, as further expansions
                // simply queue behind it. Busy without Processing means that some other load is
                // using the browser.
                busy = !m_loader->Processing && m_browser && m_browser->IsBusy();
            }
            if (!m_browser) {
                return;
            }
            if (busy) {
                detail::ShowMessage(this, ResourceStrings::ProgramName(), BusyMessage,
                                    core::PromptLevel::Warning);
                return;
            }
            if (const RepositoryItemPtr item = ItemOf(node)) {
                // The loader gets its own copy, because ShowResult changes the shown item's
                // children on the window thread.
                Enqueue(item->Clone());
            }
        });
    });
}

// The thread is not joined: it may be deep in a load and ends when it next checks Closing. Calls
// already posted find Dialog null and do nothing.
RepositoryTreeDialog::~RepositoryTreeDialog() {
    std::lock_guard guard(m_loader->Lock);
    m_loader->Dialog = nullptr;
    m_loader->Closing = true;
    m_loader->Queue.clear();
    m_loader->Work.notify_all();
}

void RepositoryTreeDialog::SetBrowser(std::shared_ptr<RepositoryBrowser> browser) {
    m_browser = std::move(browser);
    std::lock_guard guard(m_loader->Lock);
    m_loader->Browser = m_browser;
}

bool RepositoryTreeDialog::IsProcessing() const {
    std::lock_guard guard(m_loader->Lock);
    return m_loader->Processing;
}

void RepositoryTreeDialog::Enqueue(const RepositoryItemPtr& item) {
    std::lock_guard guard(m_loader->Lock);
    m_loader->Queue.push_back(item ? std::optional<RepositoryItemPtr>(item)
                                   : std::optional<RepositoryItemPtr>());
    // A loader that has not yet seen the Closing of the previous showing is taken back into use;
    // otherwise it would drop the new entry and end.
    m_loader->Closing = false;
    if (!m_loader->Running) {
        m_loader->Running = true;
        std::thread(detail::RunLoader, m_loader).detach();
    }
    m_loader->Work.notify_all();
}

bool RepositoryTreeDialog::SelectPath(const std::string& startPath, std::string& path) {
    return SelectPathInScope({}, startPath, path);
}

bool RepositoryTreeDialog::SelectPathInScope(const std::string& scope, const std::string& startPath,
                                             std::string& path) {
    path.clear();
    m_startPath = startPath;
    if (!m_browser) {
        return false;
    }
    // The load of a cancelled showing may still be winding down; starting another beside it would
    // break the browser's rule of one load at a time.
    if (IsProcessing() || m_browser->IsBusy()) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), BusyMessage, core::PromptLevel::Warning);
        return false;
    }
    if (!m_browser->Connect() || !m_browser->SelectScope()) {
        const std::string error = m_browser->ErrorMessage();
        detail::ShowMessage(this, ResourceStrings::ProgramName(), error.empty() ? NoConnectionMessage : error,
                            core::PromptLevel::Warning);
        return false;
    }
    setWindowTitle(tr(Title));
    ClearTree();
    m_nodes.clear();
    if (!m_browser->ItemTree()) {
        auto* placeholder = new QTreeWidgetItem(QStringList{tr(PlaceholderText)});
        Tree()->addTopLevelItem(placeholder);
        SetOkEnabled(false);
    }
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, this);
    }
    {
        std::lock_guard guard(m_loader->Lock);
        m_loader->Scope = scope;
        m_loader->StartPath = startPath;
        // The new number makes answers still on their way from an earlier showing stale, and the
        // queue is emptied under the same lock.
        ++m_loader->Showing;
        m_loader->Queue.clear();
    }
    // Queued before exec: an answer that comes early waits as a posted call until the dialog's
    // event loop runs.
    Enqueue(nullptr);

    const bool chosen = exec() == QDialog::Accepted;
    if (chosen) {
        if (const RepositoryItemPtr item = ItemOf(SelectedNode())) {
            path = m_browser->GetItemPath(*item);
        }
    } else {
        m_browser->Cancel();
    }
    std::lock_guard guard(m_loader->Lock);
    m_loader->Queue.clear();
    m_loader->Closing = true;
    m_loader->Work.notify_all();
    return chosen && !path.empty();
}

bool RepositoryTreeDialog::ValidateSelection(QTreeWidgetItem* node) {
    if (!ItemOf(node)) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), NoItemMessage, core::PromptLevel::Warning);
        return false;
    }
    return true;
}

void RepositoryTreeDialog::Register(QTreeWidgetItem* node) {
    if (const RepositoryItemPtr item = ItemOf(node)) {
        m_nodes.try_emplace(item->FullPath, node);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        Register(node->child(i));
    }
}

// Finds the node of the path or of its nearest registered ancestor. With separator '/' and root
// path "$/", "$/A/b" is tried, then "$/A"; the next cut leaves "$", shorter than the root, so "$/"
// is tried last. If nothing matches, `start` is the answer.
QTreeWidgetItem* RepositoryTreeDialog::NodeFor(const std::string& path, QTreeWidgetItem* start) const {
    const char separator = m_browser ? m_browser->Separator() : '/';
    const std::string root = m_browser ? m_browser->RootPath() : std::string();
    std::string at = path;
    while (!at.empty()) {
        if (const auto it = m_nodes.find(at); it != m_nodes.end()) {
            return it->second;
        }
        if (!root.empty() && at == root) {
            break;
        }
        const auto cut = at.find_last_of(separator);
        if (cut == std::string::npos) {
            break;
        }
        at = at.substr(0, cut);
        if (!root.empty() && at.size() < root.size()) {
            at = root;
        }
    }
    return start;
}

void RepositoryTreeDialog::ShowResult(const RepositoryItemPtr& result, bool isSubtree) {
    Tree()->setUpdatesEnabled(false);
    // An expansion may land here too: FindItem answers with the whole tree when its cache serves
    // the request.
    if (!isSubtree) {
        // SetTree deletes the old nodes, so their entries go first. Register must run before
        // NodeFor, which searches these entries.
        m_nodes.clear();
        QTreeWidgetItem* root = MakeNode(result);
        Register(root);
        SetTree(root, NodeFor(m_browser ? m_browser->FullPathOf(m_startPath) : m_startPath, nullptr));
    } else if (const auto it = m_nodes.find(result->FullPath); it != m_nodes.end()) {
        QTreeWidgetItem* node = it->second;
        // A first child without an item is the placeholder.
        if (node->childCount() > 0 && !ItemOf(node->child(0))) {
            delete node->takeChild(0);
        }
        if (const RepositoryItemPtr item = ItemOf(node)) {
            // Marked loaded before the node is expanded below; otherwise that expansion could ask
            // for the same children again. AddChild then points the children's Parent at this item
            // instead of `result`.
            item->ChildrenLoaded = true;
            item->Children.clear();
            for (const auto& child : result->Children) {
                item->AddChild(child);
            }
        }
        for (const auto& child : result->Children) {
            QTreeWidgetItem* made = MakeNode(child);
            node->addChild(made);
            Register(made);
        }
        node->setExpanded(true);
    }
    Tree()->setUpdatesEnabled(true);
    emit ResultShown();
}

void RepositoryTreeDialog::ShowError(const std::string& message) {
    detail::ShowMessage(this, ResourceStrings::ProgramName(), message, core::PromptLevel::Warning);
    // Without a cached tree there is nothing to choose from, so the dialog closes as if cancelled.
    // When an expansion fails and the tree is still cached, the dialog stays open.
    if (m_browser && !m_browser->ItemTree() && isVisible()) {
        reject();
    }
    emit ResultShown();
}

} // namespace vantrel::configuration
