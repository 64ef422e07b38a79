#pragma once

#include <memory>

class QWidget;

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::support {

// The TFS server of one tool window, asked for the first time an operation needs it.
class TfsServerPicker {
public:
    explicit TfsServerPicker(QWidget* owner) : m_owner(owner) {}

    // The chosen server; when none is chosen yet, asks through PickServer and keeps the answer.
    // Null when the user cancels: the next operation asks again.
    tfs::VersionControlServer* VersionControlServer();

    // The version-control server of the collection the user picks (a collection folder or its
    // file:/// address); null on Cancel. The server keeps its collection open.
    static std::shared_ptr<tfs::VersionControlServer> PickServer(QWidget* owner);

private:
    QWidget* m_owner;
    std::shared_ptr<tfs::VersionControlServer> m_server;
};

} // namespace vantrel::support
