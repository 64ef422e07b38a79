/*
 * Moves a session's settings between the XML document and a settings object, and shows that object
 * in a property grid with a description box below. Loading and saving both walk the descriptors
 * from Properties(), so a setting takes part through its name, kind, getter and setter, and no
 * setting is named in this code. The document, the settings object and the grid hold separate
 * states: LoadPage goes from the document through the setters to the grid, and SavePage validates
 * the object, refreshes the grid and then writes through the getters. The small helpers at the top
 * find the session's container and the single settings in it for both directions.
 */
#include "configuration/common/SessionSettingsPage.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Text.h"

#include <QPlainTextEdit>
#include <QSplitter>

#include <charconv>

namespace vantrel::configuration {

namespace {

// Scans the setting elements in document order and compares keys exactly, case included. With
// duplicate keys the first one wins. The empty node returned for an unknown key tests as false,
// which the callers rely on.
pugi::xml_node FindSetting(const pugi::xml_node& container, const std::string& key) {
    for (pugi::xml_node setting : container.children(ConverterConfiguration::SettingElement)) {
        if (key == setting.attribute(ConverterConfiguration::KeyAttribute).value()) {
            return setting;
        }
    }
    return {};
}

// Throws when the session itself is absent, whatever create says; create only decides about a
// missing Settings child. The returned node is a handle into the document, so writing through it
// changes the document, and the document must outlive it.
pugi::xml_node SettingsOf(pugi::xml_document& document, const std::string& sessionId, bool create) {
    pugi::xml_node session = ConverterConfiguration::FindSession(document, sessionId);
    if (!session) {
        throw std::runtime_error("the configuration has no session " + sessionId);
    }
    pugi::xml_node settings = session.child("Settings");
    if (!settings) {
        if (!create) {
            throw std::runtime_error("the session " + sessionId + " has no settings element");
        }
        // A new container goes in front of the session's other children, and only SavePage asks
        // for this.
        settings = session.prepend_child("Settings");
    }
    return settings;
}

// Accepts only text that is a number from its first to its last character: "12" gives 12, while
// "12x", " 12", "" and "3000000000" (out of range) give nullopt.
std::optional<std::int32_t> ParseInt32(const std::string& text) {
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over by
    // hand: "+5" is parsed from the "5".
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [stop, error] = std::from_chars(begin, end, value);
    // A stop before the end means trailing characters, as with "12x", where parsing ends at the x
    // without an error code. The last test covers text with no digits left, such as a lone "+".
    if (error != std::errc() || stop != end || begin == end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

SessionSettingsPage::SessionSettingsPage(std::shared_ptr<SessionSettings> settings, QWidget* parent)
    : ConfigurationPage(parent), m_settings(std::move(settings)) {
    setObjectName("SessionSettingsPage");
    setWindowTitle(tr("Settings"));
    resize(600, 420);
    m_splitter = new QSplitter(Qt::Vertical, this);
    // Leaves a margin of 3 on each side of the 600 by 420 page: 3 + 594 + 3 = 600 and 3 + 414 + 3
    // = 420.
    m_splitter->setGeometry(3, 3, 594, 414);
    m_grid = new PropertyGrid(m_splitter);
    m_description = new QPlainTextEdit(m_splitter);
    m_description->setReadOnly(true);
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_description);
    // The stretch factors go by position in the splitter, so the grid has to be added before the
    // description box to get the larger share, 4 to 1.
    m_splitter->setStretchFactor(0, 4);
    m_splitter->setStretchFactor(1, 1);
    m_grid->SetProperties(m_settings->Properties());

    auto* layout = new GridLayout(this, 0, 0);
    layout->AddRow({m_splitter});
    layout->Arrange();

    // Only an edit reported by the grid takes this route to the modified mark; LoadPage decides
    // for itself whether what it read counts as a change.
    connect(m_grid, &PropertyGrid::PropertyValueChanged, this, [] { MarkModified(); });
    connect(m_grid, &PropertyGrid::DescriptionChanged, m_description, &QPlainTextEdit::setPlainText);
}

bool SessionSettingsPage::HasSetting(const pugi::xml_node& container, const std::string& key) {
    return static_cast<bool>(FindSetting(container, key));
}

// A missing setting reads as false, so a caller that must tell it from a stored false asks
// HasSetting first, as LoadPage does. The parse error of a malformed value is left to the caller.
bool SessionSettingsPage::ReadSettingBool(const pugi::xml_node& container, const std::string& key) {
    const pugi::xml_node setting = FindSetting(container, key);
    if (!setting) {
        return false;
    }
    return ConverterConfiguration::ReadChildBool(setting,
                                                 std::string("@") + ConverterConfiguration::ValueAttribute);
}

// Returns an empty string both for a missing setting and for one whose value is empty; HasSetting
// tells them apart.
std::string SessionSettingsPage::ReadSettingText(const pugi::xml_node& container, const std::string& key) {
    const pugi::xml_node setting = FindSetting(container, key);
    return setting ? setting.attribute(ConverterConfiguration::ValueAttribute).value() : std::string();
}

void SessionSettingsPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    // Called with create false, so loading adds no element to the document and a missing container
    // ends the load with an exception.
    const pugi::xml_node container = SettingsOf(document, sessionId, false);
    std::vector<std::string> repairs;
    bool canonicalised = false;
    for (auto& property : m_settings->Properties()) {
        // A setting that is not stored keeps the value the settings object already has. Properties
        // with the browsable mark and those without a setter are left alone in the same way.
        if (property.HasBrowsableMark || !HasSetting(container, property.Name) || !property.Set) {
            continue;
        }
        const std::string text = ReadSettingText(container, property.Name);
        switch (property.Kind) {
        case PropertyKind::Bool:
            try {
                property.Set(PropertyValue(ReadSettingBool(container, property.Name)));
            } catch (const FormatError& e) {
                throw std::runtime_error("the setting " + property.Name + ": " + e.what());
            }
            break;
        case PropertyKind::String:
            // Text that is present but empty becomes a set, empty string, not an unset optional.
            property.Set(PropertyValue(std::optional<std::string>(text)));
            break;
        case PropertyKind::Int32:
            if (const auto value = ParseInt32(text)) {
                property.Set(PropertyValue(*value));
            } else {
                // For a stored "abc" the property becomes 0, and the repair line records the name,
                // "abc" and "0". The lines are collected so that the user gets one message after
                // the loop instead of one for each setting.
                property.Set(PropertyValue(std::int32_t{0}));
                repairs.push_back(ResourceStrings::Format(ResourceStrings::SettingRepairLine(),
                                                          {property.Name, text, "0"}));
            }
            break;
        case PropertyKind::Enumeration: {
            // Read ignoring case, as the converters read it; the canonical name is written back.
            const EnumerationMember* found = nullptr;
            for (const auto& member : property.Members) {
                if (core::EqualsIgnoreCase(member.Name, text)) {
                    found = &member;
                    break;
                }
            }
            if (found) {
                property.Set(PropertyValue(found->Value));
                // Stays true once one name differs in case. With a member "Verbose" and a stored
                // "verbose", the value is taken without a repair line, but the page still counts
                // as modified so that a save can write "Verbose".
                canonicalised = canonicalised || found->Name != text;
            } else {
                // The fallback is the lowest member value, not the first member listed. The repair
                // line shows that member's name, or "0" when no member carries the value.
                const std::int32_t lowest = property.LowestMember();
                property.Set(PropertyValue(lowest));
                const EnumerationMember* member = property.MemberOf(lowest);
                repairs.push_back(
                    ResourceStrings::Format(ResourceStrings::SettingRepairLine(),
                                            {property.Name, text, member ? member->Name : "0"}));
            }
            break;
        }
        case PropertyKind::Other:
            // Nothing is set and no repair is recorded, so this warning alone does not mark the
            // file modified.
            detail::ShowMessage(this, ResourceStrings::ProgramName(),
                                ResourceStrings::Format(ResourceStrings::SettingTypeNotSupported(),
                                                        {property.TypeName, property.Name}),
                                core::PromptLevel::Warning);
            break;
        }
    }
    // The values were set on the object behind the grid's back, so the grid has to read them
    // again; doing it before the message means the repaired values are already in place when it
    // appears.
    m_grid->RefreshValues();
    if (!repairs.empty()) {
        std::string message = ResourceStrings::Format(ResourceStrings::SettingsRepaired(), {sessionId});
        for (const auto& line : repairs) {
            message += "\n" + line;
        }
        detail::ShowMessage(this, ResourceStrings::ProgramName(), message, core::PromptLevel::Warning);
    }
    // Changes in the loaded values live only in the settings object until SavePage runs, and the
    // modified mark is what shows that there is something to save.
    if (!repairs.empty() || canonicalised) {
        MarkModified();
    }
}

void SessionSettingsPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    pugi::xml_node container = SettingsOf(document, sessionId, true);
    // Must come before the loop: the getters then return the values as the check left them, and
    // those are what is stored.
    m_settings->ValidateSettings();
    m_grid->RefreshValues(); // the check normalises paths in place
    for (const auto& property : m_settings->Properties()) {
        if (!property.Get) {
            continue;
        }
        const PropertyValue value = property.Get();
        std::string text;
        switch (property.Kind) {
        case PropertyKind::Bool:
            text = std::get<bool>(value) ? "true" : "false";
            break;
        case PropertyKind::String:
            // An unset string and an empty one are both stored as empty text.
            text = std::get<std::optional<std::string>>(value).value_or("");
            break;
        case PropertyKind::Int32:
            text = std::to_string(std::get<std::int32_t>(value));
            break;
        case PropertyKind::Enumeration: {
            const std::int32_t number = std::get<std::int32_t>(value);
            const EnumerationMember* member = property.MemberOf(number);
            // A number that no member carries is written as its digits, so 7 becomes "7".
            text = member ? member->Name : std::to_string(number);
            break;
        }
        case PropertyKind::Other:
            // Inside the switch, continue moves on to the next property of the loop, so
            // SetKeyedElement is skipped and a stored element of that name stays as it is.
            continue;
        }
        ConverterConfiguration::SetKeyedElement(container, ConverterConfiguration::SettingElement,
                                                property.Name, text);
    }
}

} // namespace vantrel::configuration
