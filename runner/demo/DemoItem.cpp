/*
 * Fetches source items to local paths and converts them to and from the one-line text in which
 * they are stored. A directory only needs its folder created. A file is read from the provider's
 * collection at the item's own changeset, between a starting and a completed event on the session.
 * The serializer's two directions must stay in step, since LoadItem parses exactly what
 * SerializeItem writes.
 */
#include "runner/demo/DemoItem.h"

#include "platform/core/Files.h"
#include "platform/tfs/VersionSpec.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"
#include "runner/demo/DemoProvider.h"

#include <charconv>

namespace vantrel::runner::demo {

void DemoItem::Download(const std::string& localPath) {
    if (m_directory) {
        core::CreateDirectories(localPath);
        return;
    }
    // Announced as a converter's endpoint announces its downloads.
    auto* session = Session();
    // Without a session the file is still fetched, just unannounced. If the fetch or the write
    // throws, the completed event is not sent.
    if (session) {
        session->OnDownloadStarting(
            toolkit::VersionControlEventArgs("Downloading " + DisplayName(), toolkit::SystemType::Source));
    }
    auto& server = m_provider->SourceServer();
    core::WriteFileAtomically(localPath,
                              server.GetFileContent(m_path, tfs::VersionSpec::Changeset(m_changeset)));
    if (session) {
        session->OnDownloadCompleted(
            toolkit::VersionControlEventArgs("Downloaded " + DisplayName(), toolkit::SystemType::Source));
    }
}

toolkit::VersionControlSession* DemoItem::Session() const {
    return m_provider ? m_provider->Session() : nullptr;
}

std::shared_ptr<toolkit::IMigrationItem> DemoItemSerializer::LoadItem(const std::string& text,
                                                                      toolkit::ChangeGroupingMananger&) {
    // The first space ends the number, so a path may itself hold spaces: "F12 $/A/my file.txt"
    // gives changeset 12 and path "$/A/my file.txt".
    const auto space = text.find(' ');
    int changeset = 0;
    if (text.size() < 2 || (text[0] != 'F' && text[0] != 'D') || space == std::string::npos) {
        throw toolkit::MigrationException("'" + text + "' is not a stored demo source item");
    }
    // The number must fill the whole range up to the space; "F12x $/A" stops at the x and is
    // rejected.
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + space, changeset);
    if (error != std::errc() || end != text.data() + space) {
        throw toolkit::MigrationException("'" + text + "' is not a stored demo source item");
    }
    return std::make_shared<DemoItem>(m_provider, text.substr(space + 1), changeset, text[0] == 'D');
}

std::string DemoItemSerializer::SerializeItem(const toolkit::IMigrationItem& item) {
    // The reference cast throws std::bad_cast for another item type, so ask CanSerialize first.
    const auto& demo = dynamic_cast<const DemoItem&>(item);
    return (demo.IsDirectory() ? "D" : "F") + std::to_string(demo.Changeset()) + " " + demo.Path();
}

bool DemoItemSerializer::CanSerialize(const toolkit::IMigrationItem& item) const {
    return dynamic_cast<const DemoItem*>(&item) != nullptr;
}

} // namespace vantrel::runner::demo
