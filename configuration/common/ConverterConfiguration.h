#pragma once

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QTabWidget;
class QWidget;

namespace vantrel::configuration {

// The base of a converter plug-in of the window: one registered instance per plug-in, which never
// builds pages, and one fresh copy per displayed session, which builds that session's pages (each
// hosted in a tab page through FormTabHost::HostForm and listed in TabPages) and loads and saves
// them. The static helpers read and write the pieces of the configuration document that pages own.
class ConverterConfiguration {
public:
    ConverterConfiguration() = default;
    virtual ~ConverterConfiguration();
    ConverterConfiguration(const ConverterConfiguration&) = delete;
    ConverterConfiguration& operator=(const ConverterConfiguration&) = delete;

    // The tab pages of the session, in order; owned by this object until the window shows them,
    // and deleted with it.
    std::vector<QWidget*> TabPages;
    bool DependenciesChecked = false;
    bool DependenciesAvailable = false;

    // The converter plug-in file this plug-in configures: a file name looked for in the plug-in
    // folders, or an absolute path.
    virtual std::string ConverterLibraryPath() const = 0;
    virtual bool IsSessionOfThisType(const pugi::xml_document& document,
                                     const std::string& sessionId) const = 0;
    virtual void CreateSession(pugi::xml_document& document, const std::string& sessionId,
                               QTabWidget* tabs) = 0;
    virtual void LoadSession(pugi::xml_document& document, const std::string& sessionId,
                             QTabWidget* tabs) = 0;
    virtual void SaveSession(pugi::xml_document& document, const std::string& sessionId) = 0;
    virtual std::unique_ptr<ConverterConfiguration> CreateFreshCopy() const = 0;
    virtual ConverterConfiguration& CopyStateTo(ConverterConfiguration& other) const;
    virtual std::string DisplayName() const = 0;

    // Whether the converter file exists; any failure of the test counts as not installed.
    bool IsInstalled() const;
    // Adds the provider element and the session element (with its four empty children) of a new
    // session. The type reference is "module:Class", as the framework resolves it.
    void WriteProviderNodes(pugi::xml_document& document, const std::string& sessionId,
                            const std::string& className, const std::string& moduleName,
                            const std::string& providerId) const;
    // Whether the session's provider has a type reference that contains the name.
    bool SessionUsesProvider(const pugi::xml_document& document, const std::string& sessionId,
                             const std::string& name) const;

    // The session element with that id (empty when missing); the id is bound, never spliced
    // into the search expression.
    static pugi::xml_node FindSession(const pugi::xml_node& document, const std::string& sessionId);
    // The first node that the relative search expression selects below the node.
    static pugi::xpath_node SelectNode(const pugi::xml_node& node, const std::string& path);

    static pugi::xml_attribute AddAttribute(pugi::xml_node node, const std::string& name,
                                            const std::string& value);
    static pugi::xml_attribute AddAttribute(pugi::xml_node node, const std::string& name, bool value);
    // A text literal is text: without these it would pick the bool overloads and store "true".
    static pugi::xml_attribute AddAttribute(pugi::xml_node node, const std::string& name, const char* value) {
        return AddAttribute(node, name, std::string(value));
    }
    static pugi::xml_node AppendElement(pugi::xml_node parent, const std::string& name);
    static pugi::xml_node AppendTextElement(pugi::xml_node parent, const std::string& name,
                                            const std::string& text);
    static pugi::xml_node AppendTextElement(pugi::xml_node parent, const std::string& name, bool value);
    static pugi::xml_node AppendTextElement(pugi::xml_node parent, const std::string& name,
                                            const char* text) {
        return AppendTextElement(parent, name, std::string(text));
    }
    // Sets the text of what `path` selects (an attribute's value); appends an element named
    // `path` when nothing is selected. Returns the element, or the attribute's parent.
    static pugi::xml_node SetChildText(pugi::xml_node parent, const std::string& path,
                                       const std::string& text);
    static pugi::xml_node SetChildText(pugi::xml_node parent, const std::string& path, bool value);
    static pugi::xml_node SetChildText(pugi::xml_node parent, const std::string& path, const char* text) {
        return SetChildText(parent, path, std::string(text));
    }
    // The child element of that name whose Key equals `key` (appended when missing) gets the value.
    static pugi::xml_node SetKeyedElement(pugi::xml_node parent, const std::string& elementName,
                                          const std::string& key, const std::string& value);
    static pugi::xml_node SetKeyedElement(pugi::xml_node parent, const std::string& elementName,
                                          const std::string& key, bool value);
    static pugi::xml_node SetKeyedElement(pugi::xml_node parent, const std::string& elementName,
                                          const std::string& key, const char* value) {
        return SetKeyedElement(parent, elementName, key, std::string(value));
    }
    static std::string ReadChildText(const pugi::xml_node& node, const std::string& path,
                                     const std::string& fallback = {});
    // "true"/"false" in any letter case; any other text throws FormatError.
    static bool ReadChildBool(const pugi::xml_node& node, const std::string& path, bool fallback = false);

    // Checks a path typed by the user: blank is valid and unchanged; otherwise every "file://" is
    // removed, then surrounding blanks and quotes, and the path must be absolute and lexically
    // normal (no ".", "..", "//") under an existing root. Shows a message with the label when not.
    static bool ValidatePath(const std::string& label, std::string& path);
    // ValidatePath on the box's text; the normalised text goes back into the box even when invalid.
    static bool ValidatePathBox(const std::string& label, QLineEdit* textBox);

    static constexpr const char* KeyAttribute = "Key";
    static constexpr const char* ValueAttribute = "Value";
    static constexpr const char* SettingElement = "Setting";
};

// A stored boolean that is neither "true" nor "false".
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vantrel::configuration
