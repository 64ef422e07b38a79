// A source plug-in for the re-fetch tool's tests: its endpoint names file revisions by view, item
// id and view version (as a view-based source does) and fetches them from a folder of contents,
// <Content>/<view>/<item id>.<view version>. The view "blocking" fetches until the session is
// aborted; for the view "none" the endpoint has no item.
#include "framework/CommonProvider.h"
#include "framework/IMigrationItemFactory.h"
#include "platform/core/Abort.h"
#include "platform/core/Files.h"
#include "platform/toolkit/IConfigFactory.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"

#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <string_view>

namespace {

using namespace vantrel;

// Carries the view, id and version from CreateMigrationItem to PerformDownload, which builds the
// content path from them. The item cannot fetch itself: Download does nothing and Session is null.
class ViewItem : public toolkit::IMigrationItem {
public:
    ViewItem(std::string view, std::int32_t id, std::int32_t version)
        : View(std::move(view)), Id(id), Version(version) {}
    std::string DisplayName() const override { return View + ":" + std::to_string(Id); }
    void Download(const std::string&) override {}
    bool IsDirectory() const override { return false; }
    toolkit::VersionControlSession* Session() const override { return nullptr; }

    std::string View;
    std::int32_t Id;
    std::int32_t Version;
};

class ViewEndpoint : public framework::CommonProvider, public framework::IMigrationItemFactory {
public:
    // Malformed XML throws before any setting is read. The root element's own name is not checked.
    explicit ViewEndpoint(const std::string& xml) {
        pugi::xml_document document;
        if (!document.load_string(xml.c_str())) {
            throw toolkit::MigrationException("the test endpoint's XML is not well-formed");
        }
        // pugixml returns an empty string when the element is absent, so a missing Content raises
        // no error here, and the paths built later would start at "/".
        m_content = document.document_element().child_value("Content");
        ReadCommonElements(document.document_element());
    }

    using framework::IMigrationItemFactory::CreateMigrationItem;
    std::shared_ptr<toolkit::IMigrationItem> CreateMigrationItem(const std::string& view, std::int32_t itemId,
                                                                 std::int32_t viewVersion) override {
        // The null result stands for a revision with no item; any other view gets an item without
        // a check that its content exists.
        if (view == "none") {
            return nullptr;
        }
        return std::make_shared<ViewItem>(view, itemId, viewVersion);
    }

protected:
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                         const std::string& revision, const toolkit::IMigrationItem* item) override {
        // The cast yields null both for a null item and for an item of another type, so either one
        // fails the download without a fetch.
        const auto* viewItem = dynamic_cast<const ViewItem*>(item);
        if (!viewItem) {
            return false;
        }
        // With Content "data", view "main", id 7 and version 3 this gives "data/main/7.3".
        const std::string content = m_content + "/" + viewItem->View + "/" + std::to_string(viewItem->Id) +
                                    "." + std::to_string(viewItem->Version);
        const bool blocking = viewItem->View == "blocking";
        // The lambda captures copies of the path and the flag, so it refers neither to this call's
        // locals nor to the endpoint.
        return FetchWithTimeout(workingPath,
                                [content, blocking](const std::string& output, const core::AbortToken& stop) {
                                    if (blocking) {
                                        // Has no time limit of its own: only an abort on the token
                                        // ends the loop, and the fetch then reports failure.
                                        while (!stop.IsAborted()) {
                                            stop.WaitFor(std::chrono::milliseconds(50));
                                        }
                                        return false;
                                    }
                                    // A missing path or a directory fails here, before the output
                                    // is touched.
                                    if (!std::filesystem::is_regular_file(content)) {
                                        return false;
                                    }
                                    core::WriteFileInPlace(output, core::ReadFile(content));
                                    return true;
                                });
    }

private:
    std::string m_content;
};

class ViewSession : public toolkit::VersionControlSession {
protected:
    // There is nothing to synchronize, so the session completes at once, within the call.
    void DoSynchronizeFull() override { Complete(); }
};

class ViewProviderFactory : public toolkit::IConfigFactory {
public:
    std::unique_ptr<toolkit::ConfigObject> CreateInstance(toolkit::ConfigInterface requested,
                                                          const std::string& xml) override {
        switch (requested) {
        case toolkit::ConfigInterface::VersionControlEndpoint:
            return std::make_unique<ViewEndpoint>(xml);
        case toolkit::ConfigInterface::MigrationProvider:
            return std::make_unique<ViewSession>();
        }
        // Reached for any interface without a case above.
        return nullptr;
    }
};

// One static instance serves every lookup; the export hands out its address, so callers must not
// delete it.
ViewProviderFactory g_factory;

} // namespace

// A null class name is turned into "" first, because building a string_view from a null pointer is
// undefined. Names that don't match exactly get nullptr.
VANTREL_EXPORT_CONFIG_FACTORY {
    return std::string_view(className ? className : "") == "ViewProviderFactory" ? &g_factory : nullptr;
}
