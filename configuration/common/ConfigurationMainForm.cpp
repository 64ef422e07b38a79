#include "configuration/common/ConfigurationMainForm.h"

namespace vantrel::configuration {

namespace {

ConfigurationMainForm* g_current = nullptr; // window thread only

} // namespace

ConfigurationMainForm::ConfigurationMainForm(QWidget* parent) : QMainWindow(parent) {
    SetTitle("Setwright");
    g_current = this;
}

ConfigurationMainForm::~ConfigurationMainForm() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

ConfigurationMainForm* ConfigurationMainForm::Current() {
    return g_current;
}

void ConfigurationMainForm::SetTitle(const std::string& title) {
    m_title = title;
    if (!m_titleFrozen) {
        setWindowTitle(QString::fromStdString(m_title));
    }
}

void ConfigurationMainForm::SetModified(bool modified) {
    m_modified = modified;
    std::string title = m_title;
    const bool marked = !title.empty() && title.front() == ModifiedMark;
    if (modified && !marked) {
        title.insert(title.begin(), ModifiedMark);
    } else if (!modified && marked) {
        title.erase(0, 1);
    }
    SetTitle(title);
}

} // namespace vantrel::configuration
