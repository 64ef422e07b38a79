#include "platform/starteam/NetMonitor.h"

#include "platform/core/DateTime.h"
#include "platform/core/Error.h"

#include <fstream>
#include <memory>
#include <mutex>

namespace vantrel::starteam {

namespace {

// The one log of the process, as the client library keeps it; guarded by its lock.
struct MonitorState {
    std::mutex Lock;
    std::unique_ptr<std::ofstream> File;
};

MonitorState& State() {
    static MonitorState state;
    return state;
}

} // namespace

void NetMonitor::OnFile(const std::string& path) {
    auto file = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*file)
        throw core::Error("The request log " + path + " cannot be opened.");
    std::lock_guard lock(State().Lock);
    State().File = std::move(file);
}

void NetMonitor::Off() {
    std::lock_guard lock(State().Lock);
    State().File.reset();
}

void NetMonitor::Record(const std::string& call, const std::string& arguments) {
    std::lock_guard lock(State().Lock);
    if (!State().File)
        return;
    *State().File << core::DateTime::UtcNow().ToIsoString() << '\t' << call << '\t' << arguments << '\n';
    State().File->flush();
}

} // namespace vantrel::starteam
