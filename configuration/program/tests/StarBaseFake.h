/*
 * Keeps a whole repository in one FakeStarBase object and lets the browser under test reach it
 * through the StServer, StProject, StView and StFolder interfaces. Create hands out a server,
 * LogOn opens it, and from there projects lead to views, a view to its root folder and a folder to
 * its subfolders. The objects handed out share ownership of the store and find their data in it by
 * id or index. One mutex guards the store and the servers' flags, so a test may read or change
 * them while another thread browses.
 */
#pragma once

// An in-memory StarBase client for the plug-in's tests: projects, views (by id, so names may
// repeat and parents may loop) and folders (by id, so a folder may be shared into its own
// subtree), a log-on that can be refused or held until the browser disconnects, and a record
// of what the browser asked.
#include "configuration/program/starbase/StarBaseClient.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::setwright::starbase::testing {

// Create calls shared_from_this, so the object must be held by a shared_ptr, as make_shared gives;
// on a plain local variable that call throws std::bad_weak_ptr.
class FakeStarBase : public StServerFactory, public std::enable_shared_from_this<FakeStarBase> {
public:
    // ParentId is stored unchecked, so it may name a view that is added later or one below this
    // view.
    struct ViewData {
        int Id;
        std::string Name;
        std::optional<int> ParentId;
        int RootFolderId;
    };
    struct FolderData {
        std::string Name;
        std::vector<int> Children;
    };
    struct Populate {
        std::string TypeName;
        std::vector<std::string> Properties;
        int Depth;
    };

    static constexpr const char* Address = "starbase.test";
    static constexpr int Port = 49201;
    static constexpr const char* User = "admin";
    static constexpr const char* Password = "s3cret pass";

    // --- the repository ---
    void AddProject(const std::string& name) {
        std::lock_guard guard(m_lock);
        m_projects.push_back({name, {}});
    }
    // A view of the last project added, with a root folder of its own named after the project.
    int AddView(const std::string& name, std::optional<int> parentId, std::optional<int> id = std::nullopt) {
        std::lock_guard guard(m_lock);
        // The argument of value_or is evaluated even when an id is given, so the counter moves on
        // either way. With a fresh store and id 1, the counter's 1 is spent unused, the view gets
        // 1 and its folder 2. View 2 and folder 2 may both exist, as the two are looked up apart.
        const int viewId = id.value_or(m_nextId++);
        const int folderId = m_nextId++;
        // Needs an earlier AddProject: back() on an empty vector is undefined.
        m_folders[folderId] = {m_projects.back().Name, {}};
        m_projects.back().Views.push_back({viewId, name, parentId, folderId});
        return viewId;
    }
    int RootFolderOf(int viewId) const {
        std::lock_guard guard(m_lock);
        for (const auto& project : m_projects) {
            for (const auto& view : project.Views) {
                if (view.Id == viewId) {
                    return view.RootFolderId;
                }
            }
        }
        throw std::logic_error("no view " + std::to_string(viewId));
    }
    int AddFolder(int parentFolderId, const std::string& name) {
        std::lock_guard guard(m_lock);
        const int id = m_nextId++;
        m_folders[id] = {name, {}};
        m_folders[parentFolderId].Children.push_back(id);
        return id;
    }
    // Lists an existing folder below another one too (a share).
    void ShareFolder(int parentFolderId, int folderId) {
        std::lock_guard guard(m_lock);
        // Only the id is listed again, so both parents lead to the same folder. A walk that does
        // not remember the ids it has met may never end.
        m_folders[parentFolderId].Children.push_back(folderId);
    }

    // --- failures ---
    void SetPassword(const std::string& password) {
        std::lock_guard guard(m_lock);
        m_password = password;
    }
    // The log-on waits until the server object is disconnected, then fails.
    void HoldLogOn(bool hold) {
        std::lock_guard guard(m_lock);
        // Clearing the flag does not release a log-on that already waits: the wait tests
        // m_disconnected, which Disconnect sets.
        m_holdLogOn = hold;
    }
    // Populating the root folder of this view throws.
    void FailPopulate(int viewId) {
        std::lock_guard guard(m_lock);
        m_failPopulate = viewId;
    }

    // --- what the browser asked ---
    int Creates() const {
        std::lock_guard guard(m_lock);
        return m_creates;
    }
    int LogOns() const {
        std::lock_guard guard(m_lock);
        return m_logOns;
    }
    bool LogOnWaiting() const {
        std::lock_guard guard(m_lock);
        return m_waiting;
    }
    // Returns a copy taken under the lock, so the list can be examined while a worker goes on
    // recording.
    std::vector<Populate> Populates() const {
        std::lock_guard guard(m_lock);
        return m_populates;
    }

    std::shared_ptr<StServer> Create(const std::string& address, int port) override;

private:
    friend class FakeServer;
    friend class FakeProject;
    friend class FakeView;
    friend class FakeFolder;
    struct ProjectData {
        std::string Name;
        std::vector<ViewData> Views;
    };

    // Not recursive: a method that holds it must not call another one that takes it. It is mutable
    // so that const getters can lock it.
    mutable std::mutex m_lock;
    // Shared by the servers of this store. Disconnect therefore wakes all waiters, and each one
    // tests its own server's flag.
    std::condition_variable m_changed;
    std::vector<ProjectData> m_projects;
    std::map<int, FolderData> m_folders;
    int m_nextId = 1;
    std::string m_password = Password;
    bool m_holdLogOn = false;
    bool m_waiting = false;
    std::optional<int> m_failPopulate;
    // Counted before the address is checked, so refused calls are included. LogOn likewise counts
    // held and refused attempts.
    int m_creates = 0;
    int m_logOns = 0;
    std::vector<Populate> m_populates;
};

class FakeFolder : public StFolder {
public:
    // viewId is set for a view's root folder and empty for the folders SubFolders returns, which
    // ties the failure of FailPopulate to the root folder.
    FakeFolder(std::shared_ptr<FakeStarBase> data, int id, std::optional<int> viewId)
        : m_data(std::move(data)), m_id(id), m_viewId(viewId) {}
    std::string Name() const override {
        std::lock_guard guard(m_data->m_lock);
        return m_data->m_folders.at(m_id).Name;
    }
    int ItemID() const override { return m_id; }
    std::vector<std::shared_ptr<StFolder>> SubFolders() const override {
        std::vector<int> ids;
        {
            std::lock_guard guard(m_data->m_lock);
            ids = m_data->m_folders.at(m_id).Children;
        }
        std::vector<std::shared_ptr<StFolder>> folders;
        for (int id : ids) {
            // New objects are made on each call, so two handles of one folder differ as pointers;
            // ItemID tells that they are the same folder.
            folders.push_back(std::make_shared<FakeFolder>(m_data, id, std::nullopt));
        }
        return folders;
    }
    void PopulateNow(const std::string& typeName, const std::vector<std::string>& propertyNames,
                     int depth) override {
        std::lock_guard guard(m_data->m_lock);
        m_data->m_populates.push_back({typeName, propertyNames, depth});
        // The call is recorded above even when it fails here. The test of m_viewId comes first
        // because two empty optionals compare equal: without it a subfolder would throw whenever
        // no failure is set.
        if (m_viewId && m_data->m_failPopulate == m_viewId) {
            throw std::runtime_error("the server dropped the connection while populating");
        }
    }

private:
    std::shared_ptr<FakeStarBase> m_data;
    int m_id;
    std::optional<int> m_viewId;
};

class FakeView : public StView {
public:
    FakeView(std::shared_ptr<FakeStarBase> data, std::size_t project, FakeStarBase::ViewData view)
        : m_data(std::move(data)), m_project(project), m_view(std::move(view)) {}
    std::string Name() const override { return m_view.Name; }
    int ViewID() const override { return m_view.Id; }
    // Looks among the views of the same project and gives null both for a view without a parent
    // and for a parent id not found there. With parents that loop, climbing from view to view does
    // not end.
    std::shared_ptr<StView> ParentView() const override {
        if (!m_view.ParentId) {
            return nullptr;
        }
        std::lock_guard guard(m_data->m_lock);
        for (const auto& view : m_data->m_projects[m_project].Views) {
            if (view.Id == *m_view.ParentId) {
                return std::make_shared<FakeView>(m_data, m_project, view);
            }
        }
        return nullptr;
    }
    std::shared_ptr<StFolder> RootFolder() const override {
        return std::make_shared<FakeFolder>(m_data, m_view.RootFolderId, m_view.Id);
    }

private:
    std::shared_ptr<FakeStarBase> m_data;
    std::size_t m_project;
    FakeStarBase::ViewData m_view;
};

// Holds an index, not a pointer, because adding a project may move the vector's elements. Projects
// are only appended, so an index stays right.
class FakeProject : public StProject {
public:
    FakeProject(std::shared_ptr<FakeStarBase> data, std::size_t index)
        : m_data(std::move(data)), m_index(index) {}
    std::string Name() const override {
        std::lock_guard guard(m_data->m_lock);
        return m_data->m_projects[m_index].Name;
    }
    std::vector<std::shared_ptr<StView>> Views() const override {
        std::vector<FakeStarBase::ViewData> views;
        {
            std::lock_guard guard(m_data->m_lock);
            views = m_data->m_projects[m_index].Views;
        }
        std::vector<std::shared_ptr<StView>> result;
        for (const auto& view : views) {
            result.push_back(std::make_shared<FakeView>(m_data, m_index, view));
        }
        return result;
    }

private:
    std::shared_ptr<FakeStarBase> m_data;
    std::size_t m_index;
};

class FakeServer : public StServer {
public:
    explicit FakeServer(std::shared_ptr<FakeStarBase> data) : m_data(std::move(data)) {}
    void LogOn(const std::string& user, const std::string& password) override {
        std::unique_lock guard(m_data->m_lock);
        ++m_data->m_logOns;
        if (m_data->m_holdLogOn) {
            // Set under the lock that wait then gives up in one step. Whoever reads true through
            // LogOnWaiting knows the wait has begun, and a Disconnect after that cannot be missed.
            m_data->m_waiting = true;
            m_data->m_changed.wait(guard, [&] { return m_disconnected; });
            m_data->m_waiting = false;
            throw std::runtime_error("the connection was closed during the log-on");
        }
        if (user != FakeStarBase::User || password != m_data->m_password) {
            throw std::runtime_error("the user name or the password is not valid");
        }
        m_loggedOn = true;
    }
    void Disconnect() override {
        std::lock_guard guard(m_data->m_lock);
        m_disconnected = true;
        m_loggedOn = false;
        m_data->m_changed.notify_all();
    }
    std::vector<std::shared_ptr<StProject>> Projects() const override {
        // Takes and releases the lock itself, so it has to run before the block below locks again.
        Require();
        std::size_t count = 0;
        {
            std::lock_guard guard(m_data->m_lock);
            count = m_data->m_projects.size();
        }
        std::vector<std::shared_ptr<StProject>> projects;
        for (std::size_t i = 0; i < count; ++i) {
            projects.push_back(std::make_shared<FakeProject>(m_data, i));
        }
        return projects;
    }
    StTypeNames TypeNames() const override { return {"File", "Folder"}; }
    StType TypeForName(const std::string& name) const override {
        Require();
        if (name == "File") {
            // The browser is expected to pick Name and Description from this list. Size in front
            // and Comment at the end would show up in the recorded properties if it chose by
            // position or took every property.
            return {name,
                    {{"Size", false, false},
                     {"Name", true, true},
                     {"Description", false, true},
                     {"Comment", false, true}}};
        }
        if (name == "Folder") {
            return {name, {{"Name", true, true}, {"Exclusions", false, false}}};
        }
        throw std::runtime_error("no type " + name);
    }

private:
    void Require() const {
        std::lock_guard guard(m_data->m_lock);
        if (!m_loggedOn) {
            throw std::runtime_error("not logged on");
        }
    }
    std::shared_ptr<FakeStarBase> m_data;
    bool m_loggedOn = false;     // under the data's lock
    bool m_disconnected = false; // under the data's lock
};

// Defined after FakeServer because make_shared needs the complete type.
inline std::shared_ptr<StServer> FakeStarBase::Create(const std::string& address, int port) {
    {
        std::lock_guard guard(m_lock);
        ++m_creates;
    }
    // The address is compared exactly, so blanks typed around it must be gone before it gets here.
    if (address != Address || port != Port) {
        throw std::runtime_error("no StarBase server answers at " + address + ":" + std::to_string(port));
    }
    return std::make_shared<FakeServer>(shared_from_this());
}

} // namespace vantrel::setwright::starbase::testing
