#include "platform/starteam/Server.h"

#include "platform/core/Text.h"
#include "platform/starteam/detail/Handles.h"

#include <map>

namespace vantrel::starteam {

using namespace detail;

namespace {

// What a server offers when its store says nothing of a feature.
const char* const DefaultFeatures[] = {"HasDeletedItems", "HasItemRevision", "HasPromotionStates",
                                       "HasShares", "HasViewLabels"};

std::map<std::string, int> FeatureStates(Session& session) {
    auto& model = session.Require("SupportedFeatures", session.Where());
    std::map<std::string, int> states;
    for (const char* name : DefaultFeatures)
        states[name] = 1;
    for (const auto& [name, state] : model.Db().Features())
        states[name] = state;
    return states;
}

} // namespace

bool FeatureSet::Has(const std::string& name) const {
    auto states = FeatureStates(*m_session);
    auto found = states.find(name);
    if (found == states.end())
        return false;
    if (found->second == 2)
        throw ServerException(ErrorCodes::Injected, "The server at " + m_session->Where() +
                                                        " failed to tell whether it supports " + name + ".");
    return found->second == 1;
}

bool FeatureSet::HasItemRevision() const {
    return Has("HasItemRevision");
}
bool FeatureSet::HasDeletedItems() const {
    return Has("HasDeletedItems");
}
bool FeatureSet::HasShares() const {
    return Has("HasShares");
}
bool FeatureSet::HasViewLabels() const {
    return Has("HasViewLabels");
}
bool FeatureSet::HasPromotionStates() const {
    return Has("HasPromotionStates");
}

std::vector<std::pair<std::string, bool>> FeatureSet::Features() const {
    std::vector<std::pair<std::string, bool>> features;
    for (const auto& [name, state] : FeatureStates(*m_session))
        features.emplace_back(name, state == 1);
    return features;
}

std::optional<UserAccount> ServerAdministration::FindUserAccount(int userId) const {
    auto& model = m_session->Require("FindUserAccount", std::to_string(userId));
    m_session->MaybeFail("accounts", 0);
    if (!m_session->IsAdmin())
        throw ServerException(ErrorCodes::AccessDenied, "The server at " + m_session->Where() +
                                                            " lets only an "
                                                            "administrator read user accounts; user " +
                                                            std::to_string(m_session->UserId()) +
                                                            " is none.");
    auto row = model.Db().User(userId);
    if (!row || !row->Account)
        return std::nullopt;
    return UserAccount(row->Id, row->LogOnName, row->Name);
}

Server::Server(std::string address, int port)
    : m_session(std::make_shared<Session>(std::move(address), port)) {}
Server::~Server() = default;

std::unique_ptr<Server> Server::OpenStore(const std::string& storeFolder) {
    auto server = std::make_unique<Server>("local", 0);
    server->m_session->OpenLocal(storeFolder);
    return server;
}

int Server::LogOn(const std::string& user, const std::string& password) {
    return m_session->LogOn(user, password);
}

void Server::Disconnect() {
    m_session->Disconnect();
}
bool Server::IsConnected() const {
    return m_session->IsConnected();
}
bool Server::IsLoggedOn() const {
    return m_session->IsLoggedOn();
}
const std::string& Server::Address() const {
    return m_session->Address();
}
int Server::Port() const {
    return m_session->Port();
}

std::string Server::ServerBuild() const {
    return m_session->Require("ServerBuild", m_session->Where()).Db().Meta("server_build", "11.0");
}

std::string Server::Description() const {
    return m_session->Require("Description", m_session->Where()).Db().Meta("server_description");
}

FeatureSet Server::SupportedFeatures() const {
    m_session->Require("SupportedFeatures", m_session->Where());
    return FeatureSet(m_session);
}

ProjectCollection Server::Projects() const {
    return ProjectCollection(m_session);
}

std::vector<Type> Server::Types() const {
    return m_session->Types();
}

Type Server::TypeForName(const std::string& name) const {
    for (auto& type : m_session->Types())
        if (type.Name() == name)
            return type;
    throw ServerException(ErrorCodes::ItemNotFound,
                          "The server at " + m_session->Where() + " has no type '" + name + "'.");
}

User Server::GetUser(int userId) const {
    auto& model = m_session->Require("GetUser", std::to_string(userId));
    auto row = model.Db().User(userId);
    return User(userId, row ? row->Name : std::string());
}

ServerAdministration Server::Administration() const {
    m_session->Require("Administration", m_session->Where());
    return ServerAdministration(m_session);
}

ProjectCollection::ProjectCollection(std::shared_ptr<Session> session) {
    auto& model = session->Require("Projects", session->Where());
    for (const auto& row : model.Db().Projects())
        m_projects.push_back(Project(session, row.Id, row.Name));
}

std::optional<Project> ProjectCollection::Get(const std::string& name) const {
    for (const auto& project : m_projects)
        if (project.Name() == name)
            return project;
    return std::nullopt;
}

std::optional<Project> ProjectCollection::FindByName(const std::string& name) const {
    for (const auto& project : m_projects)
        if (core::EqualsIgnoreCase(project.Name(), name))
            return project;
    return std::nullopt;
}

const std::string& Project::Name() const {
    m_session->Require("Project.Name");
    return m_name;
}

ViewCollection Project::Views() const {
    auto& model = m_session->Require("Views", "project " + std::to_string(m_id));
    std::vector<View> views;
    for (const auto& row : model.Db().Views(m_id)) {
        auto context = std::make_shared<ViewContext>();
        context->Owner = m_session;
        context->Row = row;
        views.emplace_back(context);
    }
    return ViewCollection(std::move(views));
}

std::optional<View> ViewCollection::FindByID(int viewId) const {
    for (const auto& view : m_views)
        if (view.ViewID() == viewId)
            return view;
    return std::nullopt;
}

std::optional<View> ViewCollection::Get(const std::string& name) const {
    for (const auto& view : m_views)
        if (view.Name() == name)
            return view;
    return std::nullopt;
}

std::optional<View> ViewCollection::FindByName(const std::string& name) const {
    for (const auto& view : m_views)
        if (core::EqualsIgnoreCase(view.Name(), name))
            return view;
    return std::nullopt;
}

} // namespace vantrel::starteam
