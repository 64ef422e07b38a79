/*
 * Keeps the connection and log-on state that handles share, and builds the type table and view
 * trees on demand. LogOn finds the server in the registry, reuses or opens its store, waits out
 * the configured delay, authenticates and only then marks the session logged on; OpenLocal goes
 * straight to a store folder. Later reads pass through Require, which hands out the model. One
 * non-recursive mutex guards the state, so helpers that lock it themselves must be called with it
 * released.
 */
#include "platform/starteam/detail/Session.h"

#include "platform/core/Sqlite.h"
#include "platform/starteam/NetMonitor.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/detail/Password.h"

#include <chrono>

namespace vantrel::starteam::detail {

namespace {

// Property ids are fixed numbers of this client; the descriptors come last.
std::vector<Property> PropertiesOf(bool file, bool folder) {
    std::vector<Property> properties;
    const char* common[] = {
        PropertyNames::COMMENT,          PropertyNames::CREATED_TIME,     PropertyNames::CREATED_USER_ID,
        PropertyNames::DELETED_TIME,     PropertyNames::DELETED_USER_ID,  PropertyNames::DOTNOTATION,
        PropertyNames::MODIFIED_TIME,    PropertyNames::MODIFIED_USER_ID, PropertyNames::OBJECT_ID,
        PropertyNames::PARENT_OBJECT_ID, PropertyNames::PARENT_REVISION,  PropertyNames::PATH_REVISION,
        PropertyNames::REVISION_NUMBER,  PropertyNames::ROOT_OBJECT_ID,   PropertyNames::VIEW_ID};
    // Ids follow the order of the array: COMMENT gets 101 and VIEW_ID, the fifteenth, gets 115. A
    // name inserted in the middle would renumber those after it, so a new one belongs at the end.
    int id = 101;
    for (const char* name : common)
        properties.emplace_back(name, id++, false, false);
    if (file) {
        properties.emplace_back(PropertyNames::FILE_VIEW_VERSION, 201, false, false);
        properties.emplace_back(PropertyNames::FILE_NAME, 202, true, true);
    }
    if (folder) {
        properties.emplace_back(PropertyNames::FOLDER_NAME, 301, true, true);
        properties.emplace_back(PropertyNames::FOLDER_PATH, 302, false, false);
    }
    properties.emplace_back(PropertyNames::DESCRIPTION, 401, true, false);
    return properties;
}

} // namespace

// Takes the mutex in short stretches, so that IsConnected or Disconnect on another thread need not
// wait for the store to open or the password to be derived.
int Session::LogOn(const std::string& user, const std::string& password) {
    NetMonitor::Record("LogOn", Where() + " " + user);
    {
        std::lock_guard lock(m_mutex);
        // Clears the signal an earlier Disconnect left, which would otherwise cancel this log-on
        // at once. A Disconnect from here on sets it again and is noticed by the wait or by the
        // last check.
        m_cancel = false;
        m_loggedOn = false;
    }
    std::optional<RegistryEntry> entry;
    try {
        entry = FindServer(m_address, m_port);
    } catch (const core::Error& e) {
        throw SDKRuntimeException(ErrorCodes::ConnectionRefused,
                                  "Cannot connect to the server at " + Where() + ": " + e.what());
    }
    if (!entry)
        throw SDKRuntimeException(ErrorCodes::ConnectionRefused, "Cannot connect to the server at " +
                                                                     Where() + ": no server answers there.");
    if (entry->Failure == Unreachable::Refused)
        throw SDKRuntimeException(ErrorCodes::ConnectionRefused, "Cannot connect to the server at " +
                                                                     Where() +
                                                                     ": the connection was refused.");
    if (entry->Failure == Unreachable::Timeout)
        throw SDKRuntimeException(ErrorCodes::ConnectionTimedOut, "Cannot connect to the server at " +
                                                                      Where() +
                                                                      ": the connection timed out.");
    std::shared_ptr<Store> store;
    {
        // A server keeps what it has read across its clients' sessions: a store no one changed
        // since is read on through the same connection and caches.
        std::lock_guard lock(m_mutex);
        // UnchangedAt also moves the store's remembered version forward, so its answer has to be
        // acted on: a false one leads to a freshly opened store.
        if (m_model && m_model->Db().UnchangedAt(entry->Store))
            store = m_model->StorePtr();
    }
    const bool kept = store != nullptr;
    try {
        if (!kept)
            store = Store::Open(entry->Store);
    } catch (const core::Error& e) {
        throw SDKRuntimeException(ErrorCodes::StoreUnreadable, "The server at " + Where() +
                                                                   " cannot read its store " + entry->Store +
                                                                   ": " + e.what());
    }
    {
        // A delayed log-on waits on the cancel signal, so a Disconnect from another thread ends it at once.
        std::unique_lock lock(m_mutex);
        // IsConnected answers true from here, before the password is checked, so the failure paths
        // below have to reset the flag.
        m_connected = true;
        // The wait gives up the mutex, which lets Disconnect set m_cancel. It returns the
        // predicate's value: true when cancelled, false once the delay has run out. A delay of 0
        // goes on at once.
        bool cancelled =
            m_wake.wait_for(lock, std::chrono::milliseconds(entry->LogOnDelayMs), [&] { return m_cancel; });
        if (cancelled || m_cancel) {
            m_connected = false;
            throw SDKRuntimeException(ErrorCodes::Cancelled, "The log-on to " + Where() + " was cancelled.");
        }
        // A kept store keeps its model too, with whatever that has cached; a newly opened one must
        // not be read through the old model.
        if (!kept)
            m_model = std::make_shared<Model>(store);
        // Loaded once per session: a list already there, even an empty one, stays, so counts that
        // have run down go on across a reconnect instead of starting anew.
        if (!m_failures) {
            std::vector<InjectedFailure> failures;
            try {
                core::SqliteStatement q =
                    store->Db().Prepare("SELECT call, item_id, count FROM failures ORDER BY rowid");
                while (q.Step())
                    failures.push_back({q.ColumnText(0), q.ColumnInt(1), q.ColumnInt(2)});
            } catch (const core::Error& e) {
                m_connected = false;
                throw SDKRuntimeException(ErrorCodes::StoreUnreadable, "The server at " + Where() +
                                                                           " cannot read its store " +
                                                                           entry->Store + ": " + e.what());
            }
            // Assigned only after the whole read succeeded; after a failed read the member is
            // still unset and the next log-on tries again.
            m_failures = std::move(failures);
        }
        // The table depends on the store's dropped properties, so it is built again for this
        // log-on.
        m_types.clear();
    }
    UserRow account;
    try {
        // Called without the mutex, because Authenticate and MaybeFail lock it themselves.
        account = Authenticate(*store, entry->Store, user, password);
    } catch (...) {
        // A refused log-on leaves no connection behind.
        std::lock_guard lock(m_mutex);
        m_connected = false;
        throw;
    }
    std::lock_guard lock(m_mutex);
    // A Disconnect during Authenticate finds no one waiting on the signal. Without this second
    // look the session would end up logged on after it was told to disconnect.
    if (m_cancel) {
        m_connected = false;
        throw SDKRuntimeException(ErrorCodes::Cancelled, "The log-on to " + Where() + " was cancelled.");
    }
    m_loggedOn = true;
    m_userId = account.Id;
    m_admin = account.Admin;
    return account.Id;
}

UserRow Session::Authenticate(Store& store, const std::string& folder, const std::string& user,
                              const std::string& password) {
    // With item id 0 only injected failures that name no item can match.
    MaybeFail("log-on", 0);
    std::optional<UserRow> account;
    try {
        account = store.UserByLogOn(user);
    } catch (const core::Error& e) {
        throw SDKRuntimeException(ErrorCodes::StoreUnreadable, "The server at " + Where() +
                                                                   " cannot read its store " + folder + ": " +
                                                                   e.what());
    }
    // A reconnect with the password this session verified last against the same stored digest
    // needs no key derivation again: the answer cannot differ.
    bool known = false;
    if (account) {
        std::lock_guard lock(m_mutex);
        // Only the quick keyed comparison runs under the mutex; the slow derivation below runs
        // without it.
        known = m_verifiedPassword.Matches(folder, account->Id, account->Salt, account->Hash, password);
    }
    // An unknown name and a wrong password raise the same error, so the answer does not tell which
    // of the two was wrong.
    if (!account || (!known && !VerifyPassword(password, account->Salt, account->Hash)))
        throw LogonException(ErrorCodes::LogonFailed, "The server at " + Where() +
                                                          " refused the log-on of '" + user +
                                                          "': wrong user name or password.");
    // Checked after the password, so only someone who knows it learns that the account is
    // disabled. Matches does not look at this flag, so a remembered password has to pass here as
    // well.
    if (account->Disabled)
        throw LogonException(ErrorCodes::AccountDisabled, "The server at " + Where() +
                                                              " refused the log-on of '" + user +
                                                              "': the account is disabled.");
    if (!known) {
        std::lock_guard lock(m_mutex);
        m_verifiedPassword.Remember(folder, account->Id, account->Salt, account->Hash, password);
    }
    return *account;
}

// Asks for no registry entry, delay or password and makes the caller an administrator with user id
// 0. If the store cannot be opened, the session stays as it was.
void Session::OpenLocal(const std::string& storeFolder) {
    std::shared_ptr<Store> store;
    try {
        store = Store::Open(storeFolder);
    } catch (const core::Error& e) {
        throw SDKRuntimeException(ErrorCodes::StoreUnreadable, e.what());
    }
    std::lock_guard lock(m_mutex);
    m_model = std::make_shared<Model>(store);
    // An empty list, not an unset one: MaybeFail finds nothing to raise, and a later LogOn on this
    // session does not load the store's failures.
    m_failures = std::vector<InjectedFailure>();
    m_connected = m_loggedOn = m_admin = true;
    m_userId = 0;
    m_types.clear();
}

// Leaves the model, the user id and the remembered password in place: StoreFolder still answers,
// and the next LogOn can go on with the same store.
void Session::Disconnect() {
    NetMonitor::Record("Disconnect", Where());
    std::lock_guard lock(m_mutex);
    m_cancel = true;
    m_connected = false;
    m_loggedOn = false;
    m_wake.notify_all();
}

bool Session::IsConnected() const {
    std::lock_guard lock(m_mutex);
    return m_connected;
}

bool Session::IsLoggedOn() const {
    std::lock_guard lock(m_mutex);
    return m_loggedOn;
}

int Session::UserId() const {
    std::lock_guard lock(m_mutex);
    return m_userId;
}

bool Session::IsAdmin() const {
    std::lock_guard lock(m_mutex);
    return m_admin;
}

std::string Session::StoreFolder() const {
    std::lock_guard lock(m_mutex);
    return m_model ? m_model->Db().Folder() : std::string();
}

// The model belongs to m_model, so the reference holds only until a LogOn or OpenLocal puts
// another model there. The mutex is already released when the caller uses it.
Model& Session::Require(const char* call, const std::string& arguments) {
    // Recorded before the log-on check, so a request that is then refused appears in the log too.
    if (!arguments.empty())
        NetMonitor::Record(call, arguments);
    std::lock_guard lock(m_mutex);
    if (!m_loggedOn || !m_model)
        throw SDKRuntimeException(ErrorCodes::NotLoggedOn,
                                  std::string(call) + " needs a log-on to the server at " + Where() + ".");
    return *m_model;
}

// The first matching entry raises, so one call uses up at most one count. An entry with ItemId 0
// fits whichever item is asked for. With Left 2 it fails two calls and is skipped from the third
// on; a negative Left is not counted down.
void Session::MaybeFail(const std::string& call, int itemId) {
    std::lock_guard lock(m_mutex);
    if (!m_failures)
        return;
    for (auto& failure : *m_failures) {
        if (failure.Call != call || (failure.ItemId != 0 && failure.ItemId != itemId) || failure.Left == 0)
            continue;
        if (failure.Left > 0)
            --failure.Left;
        throw ServerException(ErrorCodes::Injected,
                              "The server at " + Where() + " failed " + call +
                                  (itemId ? " of item " + std::to_string(itemId) : std::string()) +
                                  " (injected failure).");
    }
}

std::vector<Type> Session::Types() {
    // Has to come before the lock below, as Require takes the same mutex.
    Model& model = Require("Types");
    std::lock_guard lock(m_mutex);
    if (m_types.empty()) {
        // Filled apart from m_types, so an error while asking for dropped properties leaves the
        // member empty and the next call builds again.
        std::vector<Type> types;
        auto add = [&](const char* name, int classId, bool file, bool folder) {
            std::vector<Property> kept;
            for (auto& property : PropertiesOf(file, folder))
                if (!model.Db().IsPropertyDropped(name, property.Name()))
                    kept.push_back(property);
            types.emplace_back(name, classId, std::move(kept));
        };
        // TypeFor picks by position, 0 for files and 1 for folders, so these two must stay first
        // and in this order.
        add(TypeNames::FILE, 31, true, false);
        add(TypeNames::FOLDER, 32, false, true);
        add("ChangeRequest", 41, false, false);
        add("Requirement", 42, false, false);
        add("Task", 43, false, false);
        add("Topic", 44, false, false);
        m_types = std::move(types);
    }
    return m_types;
}

// The reference points into m_types and ends when a LogOn or OpenLocal clears it. With an empty
// table the call goes through Types and can raise NotLoggedOn.
const Type& Session::TypeFor(ItemKind kind) {
    if (m_types.empty())
        Types();
    return m_types[kind == ItemKind::File ? 0 : 1];
}

// A recycle bin is built from the three Include flags and ignores Point; an ordinary view uses
// Point and ignores the flags. If building throws, Tree stays empty and the next call tries again.
Snapshot& ViewContext::Populated(Model& model) {
    if (!Tree)
        Tree = std::make_shared<Snapshot>(
            RecycleBin ? model.BuildRecycleBin(Row, IncludeActive, IncludeDeletedFolders, IncludeDeletedItems)
                       : model.Build(Row, Point));
    return *Tree;
}

} // namespace vantrel::starteam::detail
