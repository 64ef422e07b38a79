#pragma once

#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/SessionSettings.h"

#include <memory>

class QPlainTextEdit;
class QSplitter;

namespace vantrel::configuration {

class PropertyGrid;

// The page on which a session's settings are edited in a property grid, with the description of
// the current setting below it. It loads and saves any settings object through its descriptors:
// each stored under its property name as a keyed setting.
class SessionSettingsPage : public ConfigurationPage {
    Q_OBJECT
public:
    explicit SessionSettingsPage(std::shared_ptr<SessionSettings> settings, QWidget* parent = nullptr);

    // Shared with the session's mappings page and run page, which read the current values.
    const std::shared_ptr<SessionSettings>& Settings() const { return m_settings; }

    // A stored boolean that is not true/false, or a missing settings container, throws: the session
    // cannot be loaded by this plug-in. A bad integer or enumeration is repaired (0, or the lowest
    // member), named in one message, and marks the file modified.
    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    static bool HasSetting(const pugi::xml_node& container, const std::string& key);
    static bool ReadSettingBool(const pugi::xml_node& container, const std::string& key);
    static std::string ReadSettingText(const pugi::xml_node& container, const std::string& key);

    PropertyGrid* Grid() const { return m_grid; }
    QPlainTextEdit* DescriptionBox() const { return m_description; }

private:
    std::shared_ptr<SessionSettings> m_settings;
    QSplitter* m_splitter;
    PropertyGrid* m_grid;
    QPlainTextEdit* m_description;
};

} // namespace vantrel::configuration
