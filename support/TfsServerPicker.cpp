#include "support/TfsServerPicker.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/FormHelpers.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
// The server's Event names a local "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include "platform/tfs/VersionControlServer.h"
#pragma pop_macro("slots")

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
    return std::shared_ptr<tfs::VersionControlServer>(collection, &collection->GetVersionControlServer());
}

} // namespace vantrel::support
