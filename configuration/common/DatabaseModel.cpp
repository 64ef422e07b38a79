#include "configuration/common/DatabaseModel.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/DocumentIdentity.h"

#include "platform/core/Text.h"
#include "platform/toolkit/ConnectionStringBuilder.h"

#include <charconv>
#include <map>
#include <mutex>

namespace vantrel::configuration {

using toolkit::ConnectionStringBuilder;

namespace {

DatabaseModel Defaults() {
    DatabaseModel model;
    model.Server = DatabaseModel::DefaultServer;
    model.Name = DatabaseModel::DefaultName;
    model.Timeout = DatabaseModel::DefaultTimeout;
    model.Remembered = model.BuildConnectionString();
    return model;
}

} // namespace

std::shared_ptr<DatabaseModel> DatabaseModel::ForDocument(const pugi::xml_document& document) {
    static std::mutex lock;
    static std::map<std::uint64_t, std::weak_ptr<DatabaseModel>> models;
    const std::uint64_t identity = DocumentIdentity::Of(document);
    std::lock_guard guard(lock);
    for (auto it = models.begin(); it != models.end();) {
        it = it->second.expired() ? models.erase(it) : std::next(it);
    }
    if (auto model = models[identity].lock()) {
        return model;
    }
    auto model = std::make_shared<DatabaseModel>(Defaults());
    models[identity] = model;
    return model;
}

std::string DatabaseModel::BuildConnectionString() const {
    ConnectionStringBuilder builder =
        ConnectionStringBuilder::TryParse(Remembered).value_or(ConnectionStringBuilder());
    if (IntegratedSecurity) {
        builder.SetIntegratedSecurity(true);
        builder.Remove(ConnectionStringBuilder::UserId);
        builder.Remove(ConnectionStringBuilder::Password);
    } else {
        builder.SetIntegratedSecurity(false);
        builder.Set(ConnectionStringBuilder::UserId, User);
        builder.Set(ConnectionStringBuilder::Password, Password);
    }
    const std::string timeout = core::Trim(Timeout);
    int seconds = 0;
    const auto [end, error] = std::from_chars(timeout.data(), timeout.data() + timeout.size(), seconds);
    if (timeout.empty() || error != std::errc() || end != timeout.data() + timeout.size() || seconds < 0) {
        seconds = UnreadableTimeout;
    }
    builder.SetConnectTimeout(seconds);
    builder.Set(ConnectionStringBuilder::DataSource, Server);
    builder.Set(ConnectionStringBuilder::InitialCatalog, Name);
    return builder.ToString();
}

void DatabaseModel::Load(const pugi::xml_node& database) {
    const std::string text = database.child(ConnectionStringElement).text().get();
    const ConnectionStringBuilder builder(text); // throws, naming the text
    Provider = database.attribute(ProviderAttribute).value();
    Remembered = text;
    IntegratedSecurity = builder.IntegratedSecurity();
    User = IntegratedSecurity ? std::string() : builder.Get(ConnectionStringBuilder::UserId);
    Password = IntegratedSecurity ? std::string() : builder.Get(ConnectionStringBuilder::Password);
    Timeout =
        std::to_string(builder.ConnectTimeout().value_or(ConnectionStringBuilder::DefaultConnectTimeout));
    Server = builder.Get(ConnectionStringBuilder::DataSource);
    if (Server.empty()) {
        Server = database.child(ServerElement).text().get();
    }
    Name = builder.Get(ConnectionStringBuilder::InitialCatalog);
    if (Name.empty()) {
        Name = database.child(NameElement).text().get();
    }
}

void DatabaseModel::Save(pugi::xml_node database) const {
    const ConnectionStringBuilder built(BuildConnectionString());
    ConverterConfiguration::SetChildText(database, ServerElement,
                                         built.Get(ConnectionStringBuilder::DataSource));
    ConverterConfiguration::SetChildText(database, NameElement,
                                         built.Get(ConnectionStringBuilder::InitialCatalog));
    ConverterConfiguration::SetChildText(database, ConnectionStringElement, built.ToString());
}

} // namespace vantrel::configuration
