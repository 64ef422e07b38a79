#pragma once

#include <memory>
#include <string>

namespace vantrel::framework {

// The log file a session's MigrationLogFile setting names: a trace sink of its own that the
// session adds when it starts and removes when it ends. It receives the lines written on the
// session's threads (TraceManager::SessionScope) and the lines written outside any session,
// never the lines of another session, so sessions that run at the same time in one process
// each keep their own log.
class MigrationLogFile {
public:
    // Opens `path` for appending (a relative path is taken below `baseFolder`, the folder of
    // the configuration) and creates its folder when missing. A failure is a MigrationException
    // that names the path.
    MigrationLogFile(const std::string& path, const std::string& baseFolder, std::string sessionId);
    ~MigrationLogFile();
    MigrationLogFile(const MigrationLogFile&) = delete;
    MigrationLogFile& operator=(const MigrationLogFile&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& SessionId() const { return m_sessionId; }

    // The absolute path a setting value names.
    static std::string ResolvePath(const std::string& path, const std::string& baseFolder);

private:
    class Sink;

    std::string m_path;
    std::string m_sessionId;
    std::shared_ptr<Sink> m_sink;
};

} // namespace vantrel::framework
