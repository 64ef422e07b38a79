#pragma once

#include "configuration/common/ITfsServerNameSource.h"
#include "configuration/common/TfsServerList.h"
#include "platform/toolkit/Signal.h"

#include <QObject>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace vantrel::configuration {

// The choice of a server of the file's list that a destination or source page makes with its
// own chooser, Add button, default-credentials box and Forget button: the chooser lists the
// servers' URIs (kept up when the list grows), a choice or an added collection becomes the
// selected server (which browsers read through the shared cell), and the box and the flag of
// the selected entry follow each other. Every user change marks the file modified. The cell is
// emptied when the chooser goes, so browsers that still hold it see no page.
class TfsServerChooser : public QObject {
    Q_OBJECT
public:
    TfsServerChooser(QWidget* page, std::shared_ptr<TfsServerList> list, QComboBox* chooser,
                     QPushButton* addServer, QCheckBox* defaultCredentials, QPushButton* forget);
    ~TfsServerChooser() override;

    const std::shared_ptr<TfsServerList>& ServerList() const { return m_list; }
    std::string SelectedServerName() const { return m_selected->Get(); }
    const std::shared_ptr<SelectedServerCell>& SelectedServerState() const { return m_selected; }
    void SelectServer(std::string name) { m_selected->Set(std::move(name)); }

    // The listed entry of that URI, or a new one named after the collection (made unique); it
    // becomes the selected server.
    void AddCollection(const std::string& uri, const std::string& displayName);
    // The chooser refilled from the list, nothing chosen in it.
    void FillChooser();
    // The chooser refilled and the selected server shown in it with its credentials flag.
    void Refresh();

    // The two substitutions a collection's display name gets before it becomes a server name.
    static std::string ServerNameOf(const std::string& displayName);

    static constexpr const char* NothingStoredMessage =
        "No credentials are stored for this collection: a local collection needs none.";

private:
    void ShowSelection();
    void ShowCredentials(const TfsServerEntry& entry);
    void OnChooserChanged(int index);
    void OnCredentialsToggled(bool checked);
    void AddServer();

    QWidget* m_page;
    std::shared_ptr<TfsServerList> m_list;
    std::shared_ptr<SelectedServerCell> m_selected = std::make_shared<SelectedServerCell>();
    QComboBox* m_chooser;
    QCheckBox* m_defaultCredentials;
    QPushButton* m_forget;
    toolkit::SignalConnection m_added;
    toolkit::SignalConnection m_changed;
};

} // namespace vantrel::configuration
