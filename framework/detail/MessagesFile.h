#pragma once

#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// The messages file of a session's message log: an XML declaration when the file is new, then
// message elements appended run after run. Each element goes out in one write() on an O_APPEND
// descriptor, so a crash can only tear the last element; opening the file again cuts such a torn
// tail back to the last complete element. A file that is not of this form is set aside and a new
// one started.
class MessagesFile {
public:
    explicit MessagesFile(std::string path);
    ~MessagesFile();
    MessagesFile(const MessagesFile&) = delete;
    MessagesFile& operator=(const MessagesFile&) = delete;

    // Appends one complete element (its text ends with a line feed); throws core::Error naming
    // the file when the write fails.
    void Append(std::string_view element);
    // Flushes to the disk and closes; further appends throw.
    void Close();

    const std::string& Path() const { return m_path; }

    static constexpr std::string_view ElementName = "message";
    static constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

private:
    int OpenFile();
    // Cuts a torn last element; returns false when the content is not a messages file.
    bool RepairTail(int fd);
    void WriteAll(int fd, std::string_view bytes);

    std::string m_path;
    int m_fd = -1;
};

} // namespace vantrel::framework::detail
