#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace vantrel::configuration {

// Shows the tail of a log file: at most TailBytes, from the first line start within them, read
// while the file may still grow (never more than TailBytes), invalid UTF-8 shown replaced. A
// missing or unreadable file is said in the text box.
class LogViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit LogViewerForm(QWidget* parent = nullptr);

    void LoadFile(const std::string& path);
    const std::string& Path() const { return m_path; }
    // The text the viewer shows for the file (what LoadFile puts into the box).
    static QString ReadTail(const std::string& path);

    QPlainTextEdit* TextBox() const { return m_text; }
    QPushButton* CloseButton() const { return m_close; }

    static constexpr std::int64_t TailBytes = 131072;
    // {0} = the path.
    static constexpr const char* MissingFile = "The log file \"{0}\" does not exist (yet).";
    // {0} = the path, {1} = the reason.
    static constexpr const char* UnreadableFile = "The log file \"{0}\" cannot be read: {1}";

private:
    std::string m_path;
    QPlainTextEdit* m_text;
    QPushButton* m_close;
};

} // namespace vantrel::configuration
