#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vantrel::configuration {

class ConverterConfiguration;

// Asks for the converter and the id of a new session. OK checks, in this order: an id was typed,
// a converter was chosen, the id is a valid name (the focus goes back into the id box).
class NewSessionDialog : public QDialog {
    Q_OBJECT
public:
    NewSessionDialog(std::vector<ConverterConfiguration*> plugins, QWidget* parent = nullptr);

    std::string Session() const;
    // The chosen plug-in, or null.
    ConverterConfiguration* SelectedPlugin() const;

    QListWidget* List() const { return m_list; }
    QLineEdit* IdBox() const { return m_id; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void AcceptIfValid();

    std::vector<ConverterConfiguration*> m_plugins;
    QListWidget* m_list;
    QLineEdit* m_id;
    QPushButton* m_ok;
};

// Asks for a session's new id; validates as the new-session dialog does.
class SessionNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit SessionNameDialog(const std::string& current, QWidget* parent = nullptr);

    std::string Session() const;
    QLineEdit* IdBox() const { return m_id; }

private:
    void AcceptIfValid();

    QLineEdit* m_id;
};

// Product, version, notice, company and a description.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    void SetDescription(const std::string& text);
    static std::string VersionText();

private:
    QPlainTextEdit* m_description;
};

} // namespace vantrel::configuration
