/*
 * Asks for a collection the first time a tool window needs its server, then hands out a plain
 * pointer that m_server keeps valid.
 */
#include "support/TfsServerPicker.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/FormHelpers.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "support/QtSafeVersionControlServer.h"

namespace vantrel::support {

tfs::VersionControlServer* TfsServerPicker::VersionControlServer() {
    if (!m_server) {
        m_server = PickServer(m_owner);
    }
    return m_server.get();
}

std::shared_ptr<tfs::VersionControlServer> TfsServerPicker::PickServer(QWidget* owner) {
    configuration::CollectionPickerDialog dialog(owner);
    if (owner) {
        configuration::FormHelpers::CenterOver(owner, &dialog);
    }
    if (dialog.exec() != QDialog::Accepted || !dialog.Collection()) {
        return nullptr;
    }
    std::shared_ptr<tfs::TfsTeamProjectCollection> collection = dialog.Collection();
    // Shares ownership of the collection while pointing at the server inside it, so the collection
    // lives as long as a copy of this pointer does.
    return std::shared_ptr<tfs::VersionControlServer>(collection, &collection->GetVersionControlServer());
}

} // namespace vantrel::support
