#pragma once

#include <QObject>

#include <map>
#include <mutex>

class QTabWidget;
class QWidget;

namespace vantrel::configuration {

class ConfigurationPage;

// Shows a page form inside a tab page and keeps the form at the tab page's bounds, so that the
// form's own layout follows the window. The map from tab page to form is keyed by the tab page
// object itself (two sessions may have pages of one name) and forgets a page when it is destroyed.
class FormTabHost : public QObject {
    Q_OBJECT
public:
    // A new tab page that shows the form, titled with the form's window title.
    static QWidget* HostForm(QTabWidget* tabs, ConfigurationPage* form);

    // The form a tab page shows, or null.
    static ConfigurationPage* FormOf(const QWidget* tabPage);
    static std::size_t HostedCount();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormTabHost() = default;
    static FormTabHost& Instance();
    void Forget(QObject* tabPage);

    std::mutex m_mutex;
    std::map<const QObject*, ConfigurationPage*> m_forms;
};

} // namespace vantrel::configuration
