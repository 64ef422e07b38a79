#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace vantrel::tfs {
class TfsTeamProjectCollection;
}

namespace vantrel::configuration {

// Picks a TFS team project collection: a collection folder (Browse) or its file:/// URI. OK opens
// the collection through the client's factory; a text without a collection behind it is named in a
// message and the dialog stays open. Enter is OK, Escape is Cancel.
class CollectionPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CollectionPickerDialog(QWidget* parent = nullptr);

    // The collection opened by OK (null before).
    const std::shared_ptr<tfs::TfsTeamProjectCollection>& Collection() const { return m_collection; }
    void SetLocation(const std::string& location);

    QLineEdit* LocationBox() const { return m_location; }
    QPushButton* BrowseButton() const { return m_browse; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    static constexpr const char* Title = "Add a team project collection";
    static constexpr const char* EmptyLocationMessage =
        "Type the folder or the file:/// address of a collection.";
    // {0} = the text, {1} = the client's reason.
    static constexpr const char* NoCollectionMessage = "There is no team project collection at \"{0}\": {1}";

private:
    void Accept();
    void Browse();

    QLineEdit* m_location;
    QPushButton* m_browse;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
};

} // namespace vantrel::configuration
