/*
 * HostForm puts a form into a new page, records the pair in a map and installs the process-wide
 * host as the page's event filter. Resize and move events then look the form up and fit it to the
 * page. A mutex guards the map.
 */
#include "configuration/common/FormTabHost.h"

#include "configuration/common/ConfigurationPage.h"

#include <QEvent>
#include <QTabWidget>

namespace vantrel::configuration {

FormTabHost& FormTabHost::Instance() {
    static FormTabHost* host = new FormTabHost; // lives as long as the process, as its pages may
    return *host;
}

QWidget* FormTabHost::HostForm(QTabWidget* tabs, ConfigurationPage* form) {
    auto* page = new QWidget;
    page->setObjectName(form->objectName());
    page->setWindowTitle(form->windowTitle());
    page->setContentsMargins(3, 3, 3, 3);
    if (tabs) {
        page->resize(tabs->size());
    }
    // The page becomes the form's parent and so deletes it; setParent also hides a widget, hence
    // the show call below.
    form->setParent(page);
    form->setGeometry(page->rect());
    form->show();
    FormTabHost& host = Instance();
    {
        std::lock_guard lock(host.m_mutex);
        host.m_forms[page] = form;
    }
    page->installEventFilter(&host);
    // Only the pointer's value serves as a key in Forget, since the page is already being
    // destroyed.
    connect(page, &QObject::destroyed, &host, [&host](QObject* gone) { host.Forget(gone); });
    return page;
}

ConfigurationPage* FormTabHost::FormOf(const QWidget* tabPage) {
    FormTabHost& host = Instance();
    std::lock_guard lock(host.m_mutex);
    const auto found = host.m_forms.find(tabPage);
    return found == host.m_forms.end() ? nullptr : found->second;
}

std::size_t FormTabHost::HostedCount() {
    FormTabHost& host = Instance();
    std::lock_guard lock(host.m_mutex);
    return host.m_forms.size();
}

void FormTabHost::Forget(QObject* tabPage) {
    std::lock_guard lock(m_mutex);
    m_forms.erase(tabPage);
}

bool FormTabHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        ConfigurationPage* form = nullptr;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_forms.find(watched);
            if (found != m_forms.end()) {
                form = found->second;
            }
        }
        // The lock is released by now, as setGeometry can send events whose handlers call FormOf,
        // which would lock the same non-recursive mutex.
        if (form) {
            form->setGeometry(static_cast<QWidget*>(watched)->rect());
        }
    }
    return false;
}

} // namespace vantrel::configuration
