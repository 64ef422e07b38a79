#pragma once

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormTabHost.h"

#include <QTabWidget>

namespace vantrel::configuration::testing {

// The window's page of that type, made the current tab; none when the window has no such page.
template <class Page> Page* Shown(ConfigurationMainForm& window) {
    QTabWidget* tabs = window.Tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        if (auto* page = dynamic_cast<Page*>(FormTabHost::FormOf(tabs->widget(i)))) {
            tabs->setCurrentIndex(i);
            return page;
        }
    }
    return nullptr;
}

} // namespace vantrel::configuration::testing
