#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::cvs::detail {

// A temporary file beside a target, removed unless it was renamed over the target, so a target
// path only ever holds a whole result.
class PartialFile {
public:
    explicit PartialFile(const std::string& target);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes all bytes; remembers the first failure instead of throwing inside an output callback.
    void Write(std::string_view bytes);
    int Error() const { return m_error; }
    std::size_t Written() const { return m_written; }

    // Gives the file mode 0644, flushes it when asked, and renames it over the target.
    void CommitAs(const std::string& target, bool flush = true);

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    std::size_t m_written = 0;
    bool m_committed = false;
};

} // namespace vantrel::cvs::detail
