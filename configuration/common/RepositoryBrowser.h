#pragma once

#include "configuration/common/RepositoryItem.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::configuration {

// A repository as the pages browse it, extended once per system. It caches what it loaded: the
// first-level names, the second-level tree (views, branches) and the folder tree, which grows as
// subtrees are fetched and grafted in. Loads run off the window thread (a page's worker, a tree
// dialog's loader), one at a time; the window thread may call Cancel at any time. The flags are
// atomic and the caches and the error text are locked, so the window may read them meanwhile.
class RepositoryBrowser {
public:
    explicit RepositoryBrowser(char separator = '/', std::string rootPath = {});
    virtual ~RepositoryBrowser();
    RepositoryBrowser(const RepositoryBrowser&) = delete;
    RepositoryBrowser& operator=(const RepositoryBrowser&) = delete;

    // --- what an extension answers, in this order ---
    virtual bool HasTopLevelNames() const = 0;
    virtual bool TopLevelExists(const std::string& name) = 0;
    virtual bool HasSecondLevel() const = 0;
    virtual RepositoryItemPtr FindByName(const RepositoryItemPtr& item, const std::string& name) = 0;
    virtual bool SecondLevelExists(const std::string& name) = 0;
    virtual bool IsRootView(const std::string& name);
    virtual bool TreeDependsOnTopLevel() const = 0;
    virtual std::string GetItemPath(const RepositoryItem& item) = 0;
    // Makes sure the repository can be reached; on failure sets ErrorMessage and answers false.
    virtual bool Connect() = 0;
    // Takes over the page's scope fields; resets the caches when they changed.
    virtual bool SelectScope() = 0;

protected:
    virtual std::vector<std::string> GetTopLevelNames() = 0;
    virtual RepositoryItemPtr GetRootItem() = 0;
    // Loads the part of the folder tree the arguments ask for and returns its top item.
    virtual RepositoryItemPtr OnGetFolders(const std::string& scope, const std::string& path,
                                           const std::optional<std::string>& initialPath) = 0;

public:
    virtual void Disconnect() = 0;
    // The deepest item below `item` along the path (its first piece names the item itself);
    // names compare ignoring case. One piece or none: the item; no item: null.
    virtual RepositoryItemPtr FindChild(const RepositoryItemPtr& item, const std::string& path);
    // The full path, as the tree's items hold it, of the item a typed path names (the tree dialog
    // selects it); base: the path as typed.
    virtual std::string FullPathOf(const std::string& path) { return path; }

    // --- the loads ---
    // The first-level names, sorted by ordinal order (loaded once per connection); none when the
    // connection fails.
    std::optional<std::vector<std::string>> LoadTopLevelNames();
    RepositoryItemPtr LoadRootItem();
    // The folder tree from the cache, when it serves the request, else reloaded: a whole tree
    // (no parent) or the freshly loaded subtree at `path`, grafted into the cache at the item of
    // exactly its path (null on failure, with ErrorMessage).
    RepositoryItemPtr FindItem(const std::string& scope, const std::string& path,
                               const std::optional<std::string>& initialPath = std::nullopt);
    // Asks a running load to stop: sets the flag and interrupts the client (InterruptLoad); the
    // disconnect runs when that load ends, never under it, or at once when none runs.
    void Cancel();

    std::string ErrorMessage() const;
    bool CancelRequested() const { return m_cancelRequested; }
    bool IsConnected() const { return m_connected; }
    bool IsBusy() const { return m_busy; }
    RepositoryItemPtr RootItem() const;
    RepositoryItemPtr ItemTree() const;
    std::optional<std::vector<std::string>> TopLevelNames() const;
    char Separator() const { return m_separator; }
    const std::string& RootPath() const { return m_rootPath; }

protected:
    void SetErrorMessage(std::string message);
    // Dropping the connection drops the three caches.
    void SetConnected(bool connected);
    // Drops the second-level and folder trees but keeps the connection and the names (a new scope).
    void DropTrees();
    // Called from Cancel on the window thread while a load runs (base: nothing).
    virtual void InterruptLoad() {}

    // Brackets one load: clears the cancel flag and the error and sets busy; the end clears busy
    // and runs a disconnect that Cancel left for it, on every exit.
    class LoadBracket {
    public:
        explicit LoadBracket(RepositoryBrowser& browser);
        ~LoadBracket();
        LoadBracket(const LoadBracket&) = delete;
        LoadBracket& operator=(const LoadBracket&) = delete;

    private:
        RepositoryBrowser& m_browser;
    };

    // Adds the items of each path below `item` (made as needed, with `loaded`), full paths built
    // from RootPath or the separator; marks `item` loaded.
    void BuildTree(RepositoryItem& item, const std::vector<std::string>& paths, bool loaded);
    // The same with loaded items; the separator argument is not used.
    void BuildTree(RepositoryItem& item, const std::vector<std::string>& paths, char separator);
    // The items from the top down to the item.
    static std::vector<RepositoryItem*> AncestorChain(RepositoryItem& item);

private:
    void Graft(const RepositoryItemPtr& sub);

    char m_separator;
    std::string m_rootPath;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_disconnectPending{false};
    mutable std::mutex m_lock; // the caches, the error text and the scope
    std::string m_errorMessage;
    RepositoryItemPtr m_rootItem;
    RepositoryItemPtr m_itemTree;
    std::optional<std::vector<std::string>> m_topLevelNames;
    std::optional<std::string> m_lastScope;
};

} // namespace vantrel::configuration
