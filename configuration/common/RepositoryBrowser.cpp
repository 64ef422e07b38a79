/*
 * Serves names and trees from the caches and calls the extension's virtual loaders when a cache
 * cannot answer. Each load first connects, then works inside a LoadBracket, which marks the
 * browser busy and carries out a disconnect that Cancel left behind. FindItem is the main path: it
 * looks in the cached folder tree, loads through OnGetFolders if needed, and either replaces the
 * cache or grafts the new subtree into it. The mutex is not recursive, so a method holding it must
 * not call another that takes it.
 */
#include "configuration/common/RepositoryBrowser.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <unordered_map>

namespace vantrel::configuration {

namespace {

std::vector<std::string> Pieces(const std::string& path, char separator) {
    std::vector<std::string> pieces;
    for (auto& piece : core::Split(path, separator)) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

std::string Join(const std::string& prefix, const std::string& piece, char separator) {
    if (prefix.empty() || prefix.back() == separator) {
        return prefix + piece;
    }
    return prefix + separator + piece;
}

} // namespace

RepositoryBrowser::RepositoryBrowser(char separator, std::string rootPath)
    : m_separator(separator), m_rootPath(std::move(rootPath)) {}

RepositoryBrowser::~RepositoryBrowser() = default;

bool RepositoryBrowser::IsRootView(const std::string& /*name*/) {
    return false;
}

std::string RepositoryBrowser::ErrorMessage() const {
    std::lock_guard guard(m_lock);
    return m_errorMessage;
}

void RepositoryBrowser::SetErrorMessage(std::string message) {
    std::lock_guard guard(m_lock);
    m_errorMessage = std::move(message);
}

RepositoryItemPtr RepositoryBrowser::RootItem() const {
    std::lock_guard guard(m_lock);
    return m_rootItem;
}

RepositoryItemPtr RepositoryBrowser::ItemTree() const {
    std::lock_guard guard(m_lock);
    return m_itemTree;
}

std::optional<std::vector<std::string>> RepositoryBrowser::TopLevelNames() const {
    std::lock_guard guard(m_lock);
    return m_topLevelNames;
}

void RepositoryBrowser::SetConnected(bool connected) {
    const bool was = m_connected.exchange(connected);
    if (was && !connected) {
        std::lock_guard guard(m_lock);
        m_rootItem.reset();
        m_itemTree.reset();
        m_topLevelNames.reset();
    }
}

void RepositoryBrowser::DropTrees() {
    std::lock_guard guard(m_lock);
    m_rootItem.reset();
    m_itemTree.reset();
}

RepositoryBrowser::LoadBracket::LoadBracket(RepositoryBrowser& browser) : m_browser(browser) {
    m_browser.m_cancelRequested = false;
    m_browser.SetErrorMessage({});
    m_browser.m_busy = true;
}

RepositoryBrowser::LoadBracket::~LoadBracket() {
    // The exchange takes the request, so that Cancel, which makes the same exchange, cannot run
    // the disconnect again for it. Busy stays set until the disconnect has returned. An exception
    // leaving a destructor would end the program, hence the catch-all.
    if (m_browser.m_disconnectPending.exchange(false)) {
        try {
            m_browser.Disconnect();
        } catch (...) {
            // A failing disconnect must not hide the load's own outcome.
        }
    }
    m_browser.m_busy = false;
}

void RepositoryBrowser::Cancel() {
    m_cancelRequested = true;
    if (m_busy) {
        // Set before InterruptLoad, so that a load which ends at once because of the interrupt
        // already finds the request.
        m_disconnectPending = true;
        InterruptLoad();
        // The load may have ended between the test and the request: then nobody else runs it.
        if (!m_busy && m_disconnectPending.exchange(false)) {
            Disconnect();
        }
        return;
    }
    Disconnect();
}

std::optional<std::vector<std::string>> RepositoryBrowser::LoadTopLevelNames() {
    if (!Connect()) {
        return std::nullopt;
    }
    if (!TopLevelNames()) {
        LoadBracket bracket(*this);
        auto names = GetTopLevelNames();
        std::sort(names.begin(), names.end());
        // Declared after the bracket, the guard is released before the bracket's destructor runs.
        // That order matters: a pending Disconnect may reach SetConnected, which locks m_lock
        // again.
        std::lock_guard guard(m_lock);
        m_topLevelNames = std::move(names);
    }
    // Read again from the cache: a disconnect at the end of the bracket may have dropped the
    // names, and then the answer is none.
    return TopLevelNames();
}

RepositoryItemPtr RepositoryBrowser::LoadRootItem() {
    if (!Connect() || !SelectScope()) {
        return nullptr;
    }
    if (!RootItem()) {
        LoadBracket bracket(*this);
        auto root = GetRootItem();
        std::lock_guard guard(m_lock);
        m_rootItem = std::move(root);
    }
    return RootItem();
}

// Walks down one piece per level and stops at the first piece without a matching child, so the
// result may be an ancestor of what was asked for. For "$/A/x" under "$" with a child "a" that
// lacks "x", the answer is "a". A caller that needs the exact item must compare FullPath.
RepositoryItemPtr RepositoryBrowser::FindChild(const RepositoryItemPtr& item, const std::string& path) {
    if (!item) {
        return nullptr;
    }
    const auto pieces = Pieces(path, m_separator);
    RepositoryItemPtr current = item;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        RepositoryItemPtr next;
        for (const auto& child : current->Children) {
            if (core::EqualsIgnoreCase(child->Name, pieces[i])) {
                next = child;
                break;
            }
        }
        if (!next) {
            break;
        }
        current = next;
    }
    return current;
}

RepositoryItemPtr RepositoryBrowser::FindItem(const std::string& scope, const std::string& path,
                                              const std::optional<std::string>& initialPath) {
    if (!Connect() || !SelectScope()) {
        return nullptr;
    }
    const RepositoryItemPtr tree = ItemTree();
    const RepositoryItemPtr found = FindChild(tree, path);
    bool sameScope = false;
    {
        std::lock_guard guard(m_lock);
        sameScope = m_lastScope && *m_lastScope == scope;
    }
    // The cache serves if the initial path, when given, is there in full and the deepest match for
    // `path` has loaded its children. A loaded match is enough even when the path goes deeper: the
    // missing piece then counts as not existing. An unloaded match means that the rest was not
    // fetched yet.
    if (tree && (!TreeDependsOnTopLevel() || sameScope)) {
        bool initialServed = !initialPath;
        if (initialPath) {
            const RepositoryItemPtr initial = FindChild(tree, *initialPath);
            initialServed = initial && initial->FullPath == *initialPath;
        }
        if (initialServed && (!found || found->ChildrenLoaded)) {
            return tree;
        }
    }

    LoadBracket bracket(*this);
    const RepositoryItemPtr top = OnGetFolders(scope, path, initialPath);
    if (!top) {
        return nullptr;
    }
    RepositoryItemPtr sub = FindChild(top, path);
    {
        std::lock_guard guard(m_lock);
        m_lastScope = scope;
        // FindChild answers `top` itself when the path has at most one piece or nothing below
        // matched; either way there is no subtree to graft. Where the tree depends on the top
        // level, a changed scope also replaces the cache.
        if (sub == top || !m_itemTree || (TreeDependsOnTopLevel() && !sameScope)) {
            // A whole tree, or nothing cached to graft into: the loaded tree is the cache.
            m_itemTree = top;
            return sub;
        }
    }
    // Called outside the block above because Graft locks m_lock itself.
    Graft(sub);
    return sub;
}

// Puts the children of a freshly loaded subtree under the cached item of exactly its path,
// making the ancestors that the cache lacks.
void RepositoryBrowser::Graft(const RepositoryItemPtr& sub) {
    std::lock_guard guard(m_lock);
    RepositoryItem* target = m_itemTree.get();
    // The chain starts at the top, which stands for the cached root, so matching begins at index
    // 1: for "$/A/B" it steps to "$/A", then "$/A/B". Parent is a raw pointer, so the caller must
    // keep the loaded tree alive meanwhile, as FindItem does with `top`.
    const auto chain = AncestorChain(*sub);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const RepositoryItem& wanted = *chain[i];
        RepositoryItem* next = nullptr;
        for (const auto& child : target->Children) {
            if (child->FullPath == wanted.FullPath) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            auto made = std::make_shared<RepositoryItem>(wanted.Name);
            made->FullPath = wanted.FullPath;
            made->Kind = wanted.Kind;
            made->ChildrenLoaded = wanted.ChildrenLoaded;
            next = &target->AddChild(std::move(made));
        }
        target = next;
    }
    // The fresh children replace the old ones, deeper levels loaded earlier included. They are
    // cloned because AddChild rewrites Parent, and `sub` goes back to the caller with its own
    // children.
    target->Children.clear();
    for (const auto& child : sub->Children) {
        target->AddChild(child->Clone());
    }
    target->ChildrenLoaded = true;
}

void RepositoryBrowser::BuildTree(RepositoryItem& item, const std::vector<std::string>& paths, bool loaded) {
    item.ChildrenLoaded = true;
    // The children of each item visited, by name: a folder of many thousands of children would
    // make a search through them per path quadratic.
    std::unordered_map<RepositoryItem*, std::unordered_map<std::string, RepositoryItem*>> index;
    const auto childNamed = [&index](RepositoryItem& parent, const std::string& name) -> RepositoryItem* {
        auto [known, added] = index.try_emplace(&parent);
        if (added) {
            for (const auto& child : parent.Children) {
                known->second.emplace(child->Name, child.get());
            }
        }
        const auto found = known->second.find(name);
        return found == known->second.end() ? nullptr : found->second;
    };
    for (const std::string& path : paths) {
        std::string rest = path;
        std::string prefix;
        // Full paths start from the root path or a leading separator, which Pieces would lose.
        // With separator '/' and no root path, "/a/b" makes "/a" and "/a/b", while "a/b" makes "a"
        // and "a/b".
        if (!m_rootPath.empty() && core::StartsWith(path, m_rootPath)) {
            rest = path.substr(m_rootPath.size());
            prefix = m_rootPath;
        } else if (!path.empty() && path.front() == m_separator) {
            prefix = std::string(1, m_separator);
        }
        RepositoryItem* current = &item;
        for (const std::string& piece : Pieces(rest, m_separator)) {
            RepositoryItem* next = childNamed(*current, piece);
            prefix = Join(prefix, piece, m_separator);
            if (!next) {
                auto made = std::make_shared<RepositoryItem>(piece);
                made->FullPath = prefix;
                made->ChildrenLoaded = loaded;
                next = &current->AddChild(std::move(made));
                // Keeps the index in step with the tree, so that a later path through the same
                // folder finds this item instead of adding a twin. Names compare case-sensitively
                // here.
                index[current].emplace(piece, next);
            }
            current = next;
        }
    }
}

void RepositoryBrowser::BuildTree(RepositoryItem& item, const std::vector<std::string>& paths,
                                  char /*separator*/) {
    BuildTree(item, paths, true);
}

std::vector<RepositoryItem*> RepositoryBrowser::AncestorChain(RepositoryItem& item) {
    std::vector<RepositoryItem*> chain;
    for (RepositoryItem* at = &item; at; at = at->Parent) {
        chain.push_back(at);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

} // namespace vantrel::configuration
