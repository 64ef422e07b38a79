/*
 * Turns the page's fields into a logged-on connection, and the server's answers into depot names
 * or a folder tree. Connect and SelectScope copy the page's values into the m_last fields and drop
 * the connection when one has changed; OpenSession, FindChild, FullPathOf and OnGetFolders read
 * only those copies, so the two have to run before a load. Commands go through Run, which gives up
 * the connection on failure. m_lock guards the connection and the copies but is not held during a
 * log-on or a command; it is not recursive, so DropConnection is called after the lock is
 * released.
 */
#include "configuration/program/perforce/PerforceRepositoryBrowser.h"

#include "configuration/program/perforce/PerforceConnection.h"
#include "configuration/program/perforce/PerforceConnectionPage.h"
#include "configuration/program/perforce/PerforcePathText.h"
#include "configuration/program/perforce/PerforceProductFactory.h"
#include "platform/core/Error.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <unordered_map>

namespace vantrel::setwright {

using configuration::RepositoryItem;
using configuration::RepositoryItemPtr;

namespace {

// The children of the items of one tree by name, made as a load first looks into an item: a
// folder of many thousands of sub-folders would make a search per listed folder quadratic.
class ChildIndex {
public:
    // Finds or adds the child of that name and sets made to tell which. The first look at a parent
    // copies the children it already has into the index; after that only children added here are
    // known, so a load has to add its items through this one index. The index holds bare pointers,
    // which stay good while the tree keeps the items.
    RepositoryItem& Child(RepositoryItem& parent, const std::string& name, bool& made) {
        auto [known, added] = m_index.try_emplace(&parent);
        if (added) {
            for (const auto& child : parent.Children) {
                known->second.emplace(child->Name, child.get());
            }
        }
        made = false;
        if (const auto found = known->second.find(name); found != known->second.end()) {
            return *found->second;
        }
        auto item = std::make_shared<RepositoryItem>(name);
        item->FullPath = parent.FullPath + "/" + name;
        RepositoryItem& addedItem = parent.AddChild(std::move(item));
        known->second.emplace(name, &addedItem);
        made = true;
        return addedItem;
    }

private:
    std::unordered_map<RepositoryItem*, std::unordered_map<std::string, RepositoryItem*>> m_index;
};

// Makes the items of the pieces below `root` that it lacks (not loaded: only a listed folder
// knows all its children) and returns the last.
RepositoryItem& AddPath(ChildIndex& index, RepositoryItem& root, const std::vector<std::string>& pieces) {
    RepositoryItem* at = &root;
    for (const std::string& piece : pieces) {
        bool made = false;
        RepositoryItem& child = index.Child(*at, piece, made);
        // An item that was there before keeps its flag: a folder already listed is not marked as
        // unloaded when its path comes up again.
        if (made) {
            child.ChildrenLoaded = false;
        }
        at = &child;
    }
    return *at;
}

} // namespace

PerforceRepositoryBrowser::PerforceRepositoryBrowser(PerforceConnectionPage* page,
                                                     std::shared_ptr<const PerforceConnectionFactory> factory)
    : RepositoryBrowser('/', RootPathText), m_page(page), m_factory(std::move(factory)) {
    // m_factory is not null after this, so Connect and OpenSession use it without a test.
    if (!m_factory) {
        m_factory = std::make_shared<PerforceProductFactory>();
    }
}

PerforceRepositoryBrowser::~PerforceRepositoryBrowser() = default;

std::string PerforceRepositoryBrowser::RootText(const std::string& depot) {
    return RootPathText + depot;
}

void PerforceRepositoryBrowser::DropConnection() {
    // The swap takes the connection out under the lock, but this local lets go of it after the
    // lock is released, so a connection that closes here does not keep others waiting for m_lock.
    std::shared_ptr<PerforceConnection> connection;
    {
        std::lock_guard guard(m_lock);
        connection.swap(m_connection);
    }
    // A load still holding it finishes with it; the last owner closes it.
}

bool PerforceRepositoryBrowser::Connect() {
    if (!m_factory->Installed()) {
        SetErrorMessage(PerforceProductFactory::NotInstalledMessage);
        return false;
    }
    const std::string server = m_page->Server();
    const std::uint16_t port = m_page->Port();
    const std::string client = m_page->Client();
    const std::string user = m_page->User();
    const std::string password = m_page->Password();
    bool changed = false;
    {
        // The new values are kept even when a check below fails. Clearing the server box therefore
        // drops the old connection at once, and typing the same server again counts as a change.
        std::lock_guard guard(m_lock);
        changed = server != m_lastServer || port != m_lastPort || client != m_lastClient ||
                  user != m_lastUser || password != m_lastPassword;
        m_lastServer = server;
        m_lastPort = port;
        m_lastClient = client;
        m_lastUser = user;
        m_lastPassword = password;
    }
    if (changed) {
        SetConnected(false);
        DropConnection();
    }
    if (server.empty()) {
        SetErrorMessage(NoServerMessage);
        return false;
    }
    if (port == 0) {
        SetErrorMessage(NoPortMessage);
        return false;
    }
    if (user.empty()) {
        SetErrorMessage(NoUserMessage);
        return false;
    }
    if (client.empty()) {
        SetErrorMessage(NoClientMessage);
        return false;
    }
    return true;
}

bool PerforceRepositoryBrowser::SelectScope() {
    const std::string depot = m_page->Depot();
    bool changed = false;
    {
        std::lock_guard guard(m_lock);
        // The first depot taken changes nothing: no tree was loaded before it.
        changed = m_depotTaken && depot != m_lastDepot;
        m_lastDepot = depot;
        // Without the flag, the first depot would differ from the initial empty m_lastDepot and
        // would drop a connection opened just before to list the depots.
        m_depotTaken = true;
    }
    if (changed) {
        // A new depot starts a new connection and a new tree.
        SetConnected(false);
        DropConnection();
    }
    return true;
}

std::shared_ptr<PerforceConnection> PerforceRepositoryBrowser::OpenSession() {
    std::string port, user, password, client;
    {
        std::lock_guard guard(m_lock);
        // Both are tested because they change separately: Run clears m_connection after a failed
        // command and leaves the connected flag as it was.
        if (m_connection && IsConnected()) {
            return m_connection;
        }
        port = m_lastServer + PortSeparator + std::to_string(m_lastPort);
        user = m_lastUser;
        password = m_lastPassword;
        client = m_lastClient;
    }
    DropConnection();
    std::shared_ptr<PerforceConnection> connection;
    try {
        connection = m_factory->Create();
        connection->Port = port;
        connection->User = user;
        connection->Password = password;
        connection->Client = client;
        connection->Connect();
    } catch (const std::exception& error) {
        // Nothing of a failed log-on is kept: the next operation logs on anew.
        SetErrorMessage(LogonFailedText + core::RedactSecrets(error.what()));
        return nullptr;
    }
    {
        std::lock_guard guard(m_lock);
        m_connection = connection;
    }
    SetConnected(true);
    return connection;
}

std::vector<std::string> PerforceRepositoryBrowser::GetTopLevelNames() {
    // A failed log-on throws: an empty list would be cached and offered as the server's depots.
    const auto connection = OpenSession();
    if (!connection) {
        throw core::Error(ErrorMessage());
    }
    std::vector<std::string> names;
    for (const PerforceRecord& record : Run(connection, DepotsCommand, {})) {
        names.push_back(record[DepotField]);
    }
    return names;
}

bool PerforceRepositoryBrowser::TopLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    // Connect takes the page's present values first, since the log-on in GetTopLevelNames uses
    // only the stored ones. False means either that the depot is missing or that the question
    // failed; a failure also sets the error message.
    if (!Connect()) {
        return false;
    }
    try {
        const auto names = GetTopLevelNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    } catch (const std::exception& error) {
        SetErrorMessage(error.what());
        return false;
    }
}

RepositoryItemPtr PerforceRepositoryBrowser::FindByName(const RepositoryItemPtr&, const std::string&) {
    return nullptr;
}

bool PerforceRepositoryBrowser::SecondLevelExists(const std::string&) {
    return false;
}

std::string PerforceRepositoryBrowser::GetItemPath(const RepositoryItem& item) {
    const auto chain = AncestorChain(const_cast<RepositoryItem&>(item));
    // The root's name is already "//main" for depot "main", so joining the names gives a depot
    // path such as "//main/src/lib".
    std::string path = chain.front()->Name;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        path += "/" + chain[i]->Name;
    }
    return path;
}

std::optional<std::vector<std::string>> PerforceRepositoryBrowser::PiecesBelowRoot(const std::string& depot,
                                                                                   const std::string& path) {
    const std::string root = RootText(depot);
    std::string rest;
    // The "/" after the root keeps depots with a common start apart: for depot "main",
    // "//main/src//lib/" gives "src" and "lib", "//main" gives an empty list, and "//mainline/x"
    // gives no list at all, since it belongs to another depot.
    if (path == root || core::StartsWith(path, root + "/")) {
        rest = path.substr(root.size());
    } else if (core::StartsWith(path, RootPathText)) {
        return std::nullopt;
    } else {
        // Typed without the root text: a path inside the depot.
        rest = path;
    }
    std::vector<std::string> pieces;
    for (auto& piece : core::Split(rest, '/')) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

std::string PerforceRepositoryBrowser::DepotPath(const std::string& depot, const std::string& path) {
    if (path.empty() || core::StartsWith(path, RootPathText)) {
        return path;
    }
    // For depot "main", "src" and "/src" both become "//main/src". An empty path stays empty,
    // which OnGetFolders takes as no target.
    return RootText(depot) + (path.front() == '/' ? "" : "/") + path;
}

std::string PerforceRepositoryBrowser::FullPathOf(const std::string& path) {
    std::lock_guard guard(m_lock);
    return DepotPath(m_lastDepot, path);
}

RepositoryItemPtr PerforceRepositoryBrowser::FindChild(const RepositoryItemPtr& item,
                                                       const std::string& path) {
    if (!item) {
        return nullptr;
    }
    std::string depot;
    {
        std::lock_guard guard(m_lock);
        depot = m_lastDepot;
    }
    const auto pieces = PiecesBelowRoot(depot, path);
    if (!pieces) {
        return item;
    }
    // The base skips the first piece, which names the item itself.
    std::string below = item->Name;
    for (const std::string& piece : *pieces) {
        below += "/" + piece;
    }
    return RepositoryBrowser::FindChild(item, below);
}

PerforceRecordSet PerforceRepositoryBrowser::Run(const std::shared_ptr<PerforceConnection>& connection,
                                                 const std::string& command,
                                                 const std::vector<std::string>& arguments) {
    try {
        return connection->Run(command, arguments);
    } catch (...) {
        // The next load logs on anew; the names and trees read before stay cached. A connection
        // that a changed field already replaced is left alone.
        std::lock_guard guard(m_lock);
        // The caller still holds the connection, so the reset does not close it while m_lock is
        // held.
        if (m_connection == connection) {
            m_connection.reset();
        }
        throw;
    }
}

std::vector<std::string>
PerforceRepositoryBrowser::RunDirsCommand(const std::shared_ptr<PerforceConnection>& connection,
                                          const std::string& path) {
    std::vector<std::string> folders;
    for (const PerforceRecord& record :
         Run(connection, DirsCommand, {DirsOption, PerforcePathText::Escape(path) + DirsSuffix})) {
        folders.push_back(PerforcePathText::Unescape(record[DirField]));
    }
    return folders;
}

// Builds a new tree: the items down to the given path, then the children of that folder, then,
// with an initial path, one listing for each level on the way to it. Null means a failure with the
// message set; a failed command instead throws out of Run.
RepositoryItemPtr PerforceRepositoryBrowser::OnGetFolders(const std::string&, const std::string& path,
                                                          const std::optional<std::string>& initialPath) {
    std::string depot;
    {
        std::lock_guard guard(m_lock);
        depot = m_lastDepot;
    }
    if (depot.empty()) {
        SetErrorMessage(NoDepotMessage);
        return nullptr;
    }
    const std::string target = initialPath.value_or(std::string());
    for (const std::string* text : std::initializer_list<const std::string*>{&depot, &path, &target}) {
        // No escape exists for it: refused before anything reaches the server.
        if (PerforcePathText::HoldsRecursiveWildcard(*text)) {
            SetErrorMessage(RecursiveWildcardMessage + *text);
            return nullptr;
        }
    }
    const auto connection = OpenSession();
    if (!connection) {
        return nullptr;
    }
    const std::string rootText = RootText(depot);
    auto root = std::make_shared<RepositoryItem>(rootText);
    root->FullPath = rootText;
    root->ChildrenLoaded = false;
    ChildIndex index;
    RepositoryItem* folder = root.get();
    // A path of another depot gives no pieces, and the listing then starts at the root.
    if (const auto pieces = PiecesBelowRoot(depot, path)) {
        folder = &AddPath(index, *root, *pieces);
    }
    const std::string targetPath = DepotPath(depot, target);
    while (true) {
        for (const std::string& listed : RunDirsCommand(connection, GetItemPath(*folder))) {
            if (const auto pieces = PiecesBelowRoot(depot, listed); pieces && !pieces->empty()) {
                AddPath(index, *root, *pieces);
            }
        }
        folder->ChildrenLoaded = true;
        // Cancelling keeps what has been read so far: the tree is still returned, with unlisted
        // folders marked as not loaded.
        if (targetPath.empty() || CancelRequested()) {
            break;
        }
        // Down towards the target, one listed level at a time, until it is reached or missing.
        const RepositoryItemPtr found = FindChild(root, targetPath);
        // With target "//main/a/b", listing "//main" makes "a"; "a" is listed next and makes "b",
        // which is the target and is not listed itself. Getting back the folder just listed means
        // that nothing deeper was found, and a loaded folder is not listed twice, so the loop
        // ends.
        if (!found || found.get() == folder || GetItemPath(*found) == targetPath || found->ChildrenLoaded) {
            break;
        }
        folder = found.get();
    }
    return root;
}

} // namespace vantrel::setwright
