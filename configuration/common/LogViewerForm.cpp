/*
 * LoadFile remembers the path, puts the text from ReadTail into a read-only box and scrolls to the
 * newest lines. ReadTail opens the file anew on each call, reads a bounded piece from its end and
 * drops a cut-off first line. Failures come back as ordinary text, so the box shows them like log
 * content.
 */
#include "configuration/common/LogViewerForm.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ResourceStrings.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::configuration {

LogViewerForm::LogViewerForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LogViewerForm");
    setWindowTitle(tr("Migration log"));
    resize(800, 560);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("LogText");
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setGeometry(0, 0, 800, 512);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName("Close");
    m_close->setGeometry(713, 524, 75, 28);
    setMinimumSize(400, 200);
    auto* layout = new GridLayout(this, 0, 0);
    layout->AddRow({m_text});
    layout->AddColumn({m_close});
    layout->Arrange();
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

QString LogViewerForm::ReadTail(const std::string& path) {
    struct stat status {};
    // Only a missing file is settled here; other stat failures go on to open, whose errno gives
    // the reason.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) {
        return QString::fromStdString(ResourceStrings::Format(MissingFile, {path}));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return QString::fromStdString(ResourceStrings::Format(UnreadableFile, {path, std::strerror(errno)}));
    }
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    if (::fstat(fd, &status) != 0) {
        return QString::fromStdString(ResourceStrings::Format(UnreadableFile, {path, std::strerror(errno)}));
    }
    // The size comes from the open descriptor. For 200000 bytes the start is 200000 - 131072 =
    // 68928; a file of up to 131072 bytes is read from 0.
    const std::int64_t start = status.st_size > TailBytes ? status.st_size - TailBytes : 0;
    std::string bytes(static_cast<std::size_t>(TailBytes), '\0');
    std::size_t got = 0;
    // Reads at most TailBytes from the start, even when the file grows meanwhile.
    while (got < bytes.size()) {
        // A read may return fewer bytes than asked, so the next one goes on at start + got.
        const ssize_t n =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(start + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return QString::fromStdString(
                ResourceStrings::Format(UnreadableFile, {path, std::strerror(errno)}));
        }
        // End of file, which comes early when the file is short or has shrunk.
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (start > 0) {
        // From the first whole line: the cut may fall inside a line or a character.
        const auto newline = bytes.find('\n');
        // Without a newline the tail is a piece of one long line and is kept whole.
        bytes.erase(0, newline == std::string::npos ? 0 : newline + 1);
    }
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void LogViewerForm::LoadFile(const std::string& path) {
    m_path = path;
    m_text->setPlainText(ReadTail(path));
    m_text->moveCursor(QTextCursor::End);
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

} // namespace vantrel::configuration
