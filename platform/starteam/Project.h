#pragma once

#include "platform/starteam/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::starteam {

namespace detail {
class Session;
}

// A project's views in ViewID order.
class ViewCollection {
public:
    std::size_t size() const { return m_views.size(); }
    const View& operator[](std::size_t index) const { return m_views[index]; }
    std::vector<View>::const_iterator begin() const { return m_views.begin(); }
    std::vector<View>::const_iterator end() const { return m_views.end(); }
    std::optional<View> FindByID(int viewId) const;
    // Exactly by name (the lowest ViewID of several); none when missing.
    std::optional<View> Get(const std::string& name) const;
    // Ignoring case; of two views of one name the one with the lowest ViewID.
    std::optional<View> FindByName(const std::string& name) const;

private:
    friend class Project;
    explicit ViewCollection(std::vector<View> views) : m_views(std::move(views)) {}
    std::vector<View> m_views;
};

class Project {
public:
    int ID() const { return m_id; }
    const std::string& Name() const;
    ViewCollection Views() const;

private:
    friend class ProjectCollection;
    Project(std::shared_ptr<detail::Session> session, int id, std::string name)
        : m_session(std::move(session)), m_id(id), m_name(std::move(name)) {}
    std::shared_ptr<detail::Session> m_session;
    int m_id;
    std::string m_name;
};

// The server's projects in the server's (creation) order.
class ProjectCollection {
public:
    std::size_t size() const { return m_projects.size(); }
    const Project& operator[](std::size_t index) const { return m_projects[index]; }
    std::vector<Project>::const_iterator begin() const { return m_projects.begin(); }
    std::vector<Project>::const_iterator end() const { return m_projects.end(); }
    // Exactly by name; none when missing.
    std::optional<Project> Get(const std::string& name) const;
    std::optional<Project> FindByName(const std::string& name) const; // ignoring case

private:
    friend class Server;
    ProjectCollection(std::shared_ptr<detail::Session> session);
    std::vector<Project> m_projects;
};

} // namespace vantrel::starteam
