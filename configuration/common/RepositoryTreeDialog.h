#pragma once

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/RepositoryBrowserDialog.h"

#include <map>
#include <memory>
#include <string>

namespace vantrel::configuration {

namespace detail {
struct TreeLoader;
}

// Browses a folder tree that a loader thread fetches on demand through the browser: the first
// load when shown, a subtree per expanded node. The loader owns its queue and the browser
// (shared_ptr), never waits for the window thread, and hands the window a copy of each result by
// a queued call; a result that arrives once the dialog closed (or was shown again) is dropped.
// Closing never stops the loader: it cancels the browser and lets the loader end on its own.
class RepositoryTreeDialog : public RepositoryBrowserDialog {
    Q_OBJECT
public:
    explicit RepositoryTreeDialog(QWidget* parent = nullptr);
    ~RepositoryTreeDialog() override;

    void SetBrowser(std::shared_ptr<RepositoryBrowser> browser);
    const std::shared_ptr<RepositoryBrowser>& Browser() const { return m_browser; }
    bool SelectPath(const std::string& startPath, std::string& path);
    // Shows the dialog modally over the scope's tree; true with the chosen path on OK.
    bool SelectPathInScope(const std::string& scope, const std::string& startPath, std::string& path);
    bool ValidateSelection(QTreeWidgetItem* node) override;
    // Whether the loader is handling an entry now.
    bool IsProcessing() const;

    static constexpr const char* Title = "Choose a folder";
    static constexpr const char* BusyMessage =
        "The repository is busy loading; try again when it has finished.";
    static constexpr const char* NoConnectionMessage = "The repository cannot be reached.";
    static constexpr const char* NoItemMessage = "This entry is still loading; choose a folder.";
    static constexpr const char* LoadFailedPrefix = "The folder could not be loaded: ";

    // Window-thread handlers of the loader's results (public for the queued calls).
    void ShowResult(const RepositoryItemPtr& result, bool isSubtree);
    void ShowError(const std::string& message);

signals:
    // After a result or an error was shown (tests wait for it).
    void ResultShown();

private:
    void Enqueue(const RepositoryItemPtr& item);
    QTreeWidgetItem* NodeFor(const std::string& path, QTreeWidgetItem* start) const;
    void Register(QTreeWidgetItem* node);

    std::shared_ptr<RepositoryBrowser> m_browser;
    std::shared_ptr<detail::TreeLoader> m_loader;
    std::string m_startPath;
    std::map<std::string, QTreeWidgetItem*> m_nodes;
};

} // namespace vantrel::configuration
