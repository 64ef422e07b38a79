/*
 * Gives a session its own log by adding a filtering sink to the process-wide tracer. The
 * constructor resolves the path, checks that it names a file, creates the folder, builds the sink
 * and only then registers it, so a failed start leaves nothing registered. The destructor takes
 * the same sink out again.
 */
#include "framework/MigrationLogFile.h"

#include "platform/core/Files.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <filesystem>

namespace vantrel::framework {

class MigrationLogFile::Sink : public core::TraceSink {
public:
    Sink(const std::string& folder, const std::string& fileName, std::string sessionId)
        : m_file(folder, fileName), m_sessionId(std::move(sessionId)) {}

    void Write(core::TraceLevel level, const std::string& line) override {
        // Called on the writing thread, so the thread's session tells whose line it is.
        const std::string writer = toolkit::TraceManager::CurrentSessionId();
        if (writer.empty() || writer == m_sessionId) {
            m_file.Write(level, line);
        }
    }

private:
    core::FileTraceSink m_file;
    std::string m_sessionId;
};

// Works on the text alone, without looking at the disk: "logs/../run.log" below "/cfg" becomes
// "/cfg/run.log". An absolute path ignores the base folder, and with an empty base folder a
// relative path stays relative.
std::string MigrationLogFile::ResolvePath(const std::string& path, const std::string& baseFolder) {
    std::filesystem::path resolved(path);
    if (resolved.is_relative() && !baseFolder.empty()) {
        resolved = std::filesystem::path(baseFolder) / resolved;
    }
    return resolved.lexically_normal().string();
}

MigrationLogFile::MigrationLogFile(const std::string& path, const std::string& baseFolder,
                                   std::string sessionId)
    : m_path(ResolvePath(path, baseFolder)), m_sessionId(std::move(sessionId)) {
    const std::filesystem::path file(m_path);
    const std::string fileName = file.filename().string();
    // A path that ends in a separator has an empty file name, and "." or ".." would stand for a
    // folder.
    if (fileName.empty() || fileName == "." || fileName == "..") {
        throw toolkit::MigrationException("The MigrationLogFile setting of session '" + m_sessionId + "' (" +
                                          path + ") does not name a file.");
    }
    // A bare file name has no parent path, so the current folder stands in for it.
    const std::string folder = file.parent_path().empty() ? std::string(".") : file.parent_path().string();
    try {
        core::CreateDirectories(folder);
        m_sink = std::make_shared<Sink>(folder, fileName, m_sessionId);
    } catch (const std::exception& e) {
        // The caught exception is passed along, so the cause stays available next to the message.
        throw toolkit::MigrationException("The log file of session '" + m_sessionId +
                                              "' cannot be opened at '" + m_path + "': " + e.what(),
                                          std::current_exception());
    }
    core::Tracer::Instance().AddSink(m_sink);
}

MigrationLogFile::~MigrationLogFile() {
    core::Tracer::Instance().RemoveSink(m_sink);
}

} // namespace vantrel::framework
