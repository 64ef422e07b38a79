/*
 * Models a TFS path at a version and converts such items to and from a one-element XML text. An
 * item holds plain values and raw pointers to a server, target endpoint or session that it does
 * not own, so those must outlive it. Downloading turns the stored changeset into a version spec,
 * resolves the server through these pointers, then fetches the item. The serializer rebuilds items
 * around the session's target endpoint; if there is none, loading still succeeds and the failure
 * appears when the server is needed.
 */
#include "platform/toolkit/TfsMigrationItem.h"

#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/ItemXmlWriter.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"

#include <pugixml.hpp>

namespace vantrel::toolkit {

TfsMigrationItem::TfsMigrationItem(tfs::VersionControlServer* server, std::string serverPath,
                                   VersionControlSession* session, int changeset, int deletionId,
                                   bool isDirectory)
    : m_server(server), m_serverPath(std::move(serverPath)), m_session(session), m_changeset(changeset),
      m_deletionId(deletionId), m_isDirectory(isDirectory) {}

TfsMigrationItem::TfsMigrationItem(TfsVersionControlTargetEndpoint* target, std::string serverPath,
                                   VersionControlSession* session, int changeset, int deletionId,
                                   bool isDirectory)
    : m_target(target), m_serverPath(std::move(serverPath)), m_session(session), m_changeset(changeset),
      m_deletionId(deletionId), m_isDirectory(isDirectory) {}

// With changeset 12 the path `$/P/a.txt` is shown as `$/P/a.txt;C12`; an unknown changeset leaves
// the bare path, so the sentinel number never appears in messages.
std::string TfsMigrationItem::DisplayName() const {
    if (m_changeset == UnknownChangeset) {
        return m_serverPath;
    }
    return m_serverPath + ";C" + std::to_string(m_changeset);
}

// Resolves in a fixed order: the server given at construction, the endpoint given at construction,
// then the target of the session. The result is not cached in the item, so an item without its own
// server or endpoint asks the session each time.
tfs::VersionControlServer& TfsMigrationItem::VersionControlServer() const {
    if (m_server) {
        return *m_server;
    }
    TfsVersionControlTargetEndpoint* target = m_target;
    if (!target && m_session) {
        target = dynamic_cast<TfsVersionControlTargetEndpoint*>(m_session->Target());
    }
    if (!target) {
        throw MigrationException("The TFS item '" + m_serverPath +
                                 "' has no server: its session has no TFS target.");
    }
    return target->TfsClient();
}

void TfsMigrationItem::Download(const std::string& localPath) {
    try {
        auto version = m_changeset == UnknownChangeset ? tfs::VersionSpec::Latest()
                                                       : tfs::VersionSpec::Changeset(m_changeset);
        // The deletion id goes along with the version because a deleted item is told apart from a
        // live one at the same path by that id.
        auto item = VersionControlServer().GetItem(m_serverPath, version, m_deletionId, true);
        item.DownloadFile(localPath);
    } catch (const MigrationException&) {
        // A failed server lookup already carries a complete message, so it passes unchanged
        // instead of being wrapped a second time below.
        throw;
    } catch (const std::exception& e) {
        throw MigrationException("The TFS item '" + DisplayName() + "' cannot be downloaded to '" +
                                     localPath + "': " + e.what(),
                                 std::current_exception());
    }
}

std::shared_ptr<IMigrationItem> TfsMigrationItemSerialzier::LoadItem(const std::string& text,
                                                                     ChangeGroupingMananger& manager) {
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) {
        throw MigrationException("A stored TFS item is not well-formed XML: " + text);
    }
    pugi::xml_node root = document.document_element();
    // ServerPath is the one attribute an item cannot do without; the others have defaults below.
    if (std::string_view(root.name()) != "TfsMigrationItem" || !root.attribute("ServerPath")) {
        throw MigrationException("A stored item is not a TFS item: " + text);
    }
    VersionControlSession* session = manager.Session();
    auto* target = session ? dynamic_cast<TfsVersionControlTargetEndpoint*>(session->Target()) : nullptr;
    pugi::xml_attribute changeset = root.attribute("Changeset");
    // The endpoint pointer keeps its type even when null, which selects the endpoint constructor.
    // An element with just a ServerPath loads as the latest version of a live, non-directory item.
    return std::make_shared<TfsMigrationItem>(
        target, root.attribute("ServerPath").value(), session,
        changeset ? changeset.as_int() : TfsMigrationItem::UnknownChangeset,
        root.attribute("DeletionId").as_int(0), root.attribute("IsDirectory").as_bool(false));
}

std::string TfsMigrationItemSerialzier::SerializeItem(const IMigrationItem& item) {
    const auto* tfsItem = dynamic_cast<const TfsMigrationItem*>(&item);
    if (!tfsItem) {
        throw MigrationException("The item '" + item.DisplayName() +
                                 "' is not a TFS item and cannot be stored as one.");
    }
    ItemXmlWriter writer("TfsMigrationItem");
    writer.Attribute("ServerPath", tfsItem->ServerPath());
    // The sentinel is left out of the text, and LoadItem turns the missing attribute back into it,
    // so "latest" survives a round trip.
    if (tfsItem->Changeset() != TfsMigrationItem::UnknownChangeset) {
        writer.IntAttribute("Changeset", tfsItem->Changeset());
    }
    writer.IntAttribute("DeletionId", tfsItem->DeletionId());
    writer.BoolAttribute("IsDirectory", tfsItem->IsDirectory());
    return writer.Finish();
}

// Uses the same cast as SerializeItem, so a true result means that method will not reject the item
// for its type.
bool TfsMigrationItemSerialzier::CanSerialize(const IMigrationItem& item) const {
    return dynamic_cast<const TfsMigrationItem*>(&item) != nullptr;
}

} // namespace vantrel::toolkit
