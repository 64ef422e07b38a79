// A converter-shaped plug-in for the toolkit's tests: one factory that makes a session and a
// source endpoint, and one that makes only endpoints (to test a wrong interface request).
#include "platform/toolkit/IConfigFactory.h"
#include "platform/toolkit/IVersionControlEndpoint.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"

#include <pugixml.hpp>

#include <string_view>

namespace {

using namespace vantrel::toolkit;

class TestEndpoint : public IVersionControlEndpoint {
public:
    explicit TestEndpoint(const std::string& xml) {
        pugi::xml_document document;
        if (!document.load_string(xml.c_str())) {
            throw MigrationException("the test endpoint's XML is not well-formed");
        }
        SetServer(std::string("test:") + document.document_element().child_value("Repository"));
    }
};

// Runs nothing: it reports that it was synchronised and completes at once.
class TestSession : public VersionControlSession {
protected:
    void DoSynchronizeFull() override {
        OnSessionMessage("synchronised " + Id() + " with " + std::to_string(Mappings().size()) + " mappings");
        Complete();
    }
};

class TestProviderFactory : public IConfigFactory {
public:
    std::unique_ptr<ConfigObject> CreateInstance(ConfigInterface requested, const std::string& xml) override {
        switch (requested) {
        case ConfigInterface::VersionControlEndpoint:
            return std::make_unique<TestEndpoint>(xml);
        case ConfigInterface::MigrationProvider:
            return std::make_unique<TestSession>();
        }
        return nullptr;
    }
};

class EndpointOnlyFactory : public IConfigFactory {
public:
    std::unique_ptr<ConfigObject> CreateInstance(ConfigInterface requested, const std::string& xml) override {
        if (requested == ConfigInterface::VersionControlEndpoint) {
            return std::make_unique<TestEndpoint>(xml);
        }
        return nullptr;
    }
};

TestProviderFactory g_provider;
EndpointOnlyFactory g_endpointOnly;

} // namespace

VANTREL_EXPORT_CONFIG_FACTORY {
    std::string_view name = className ? className : "";
    if (name == "TestProviderFactory") {
        return &g_provider;
    }
    if (name == "EndpointOnlyFactory") {
        return &g_endpointOnly;
    }
    return nullptr;
}
