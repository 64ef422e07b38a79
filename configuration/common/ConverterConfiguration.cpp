#include "configuration/common/ConverterConfiguration.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Text.h"
#include "platform/toolkit/PluginLoader.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <filesystem>
#include <sys/stat.h>

namespace vantrel::configuration {

namespace {

const char* Flag(bool value) {
    return value ? "true" : "false";
}

std::string TextOf(const pugi::xpath_node& selected) {
    if (selected.attribute()) {
        return selected.attribute().value();
    }
    return selected.node().text().get();
}

} // namespace

ConverterConfiguration::~ConverterConfiguration() {
    for (QWidget* page : TabPages) {
        delete page;
    }
}

ConverterConfiguration& ConverterConfiguration::CopyStateTo(ConverterConfiguration& other) const {
    other.DependenciesChecked = DependenciesChecked;
    other.DependenciesAvailable = DependenciesAvailable;
    return other;
}

bool ConverterConfiguration::IsInstalled() const {
    try {
        const std::string file = ConverterLibraryPath();
        if (file.empty()) {
            return false;
        }
        struct stat status {};
        if (file.front() == '/') {
            return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        }
        for (const auto& folder : toolkit::PluginLoader::SearchFolders()) {
            const std::string candidate = folder + "/" + file;
            if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

pugi::xml_node ConverterConfiguration::FindSession(const pugi::xml_node& document,
                                                   const std::string& sessionId) {
    pugi::xpath_variable_set variables;
    variables.set("id", sessionId.c_str());
    const pugi::xpath_query query("/Migration/VC/Sessions/Session[@Id = $id]", &variables);
    return query.evaluate_node(document).node();
}

pugi::xpath_node ConverterConfiguration::SelectNode(const pugi::xml_node& node, const std::string& path) {
    if (!node) {
        return {};
    }
    return node.select_node(path.c_str());
}

void ConverterConfiguration::WriteProviderNodes(pugi::xml_document& document, const std::string& sessionId,
                                                const std::string& className, const std::string& moduleName,
                                                const std::string& providerId) const {
    pugi::xml_node providers = SelectNode(document, "/Migration/Providers").node();
    pugi::xml_node sessions = SelectNode(document, "/Migration/VC/Sessions").node();
    if (!providers || !sessions) {
        throw std::runtime_error("the configuration has no providers or no sessions container");
    }
    pugi::xml_node provider = AppendElement(providers, "Provider");
    AddAttribute(provider, "Id", providerId);
    AppendTextElement(provider, "Type", moduleName + ":" + className);

    pugi::xml_node session = AppendElement(sessions, "Session");
    AddAttribute(session, "Id", sessionId);
    AddAttribute(session, "Provider", providerId);
    for (const char* child : {"Settings", "Mappings", "Conflicts", "Extensions"}) {
        AppendElement(session, child);
    }
}

bool ConverterConfiguration::SessionUsesProvider(const pugi::xml_document& document,
                                                 const std::string& sessionId,
                                                 const std::string& name) const {
    const pugi::xml_node session = FindSession(document, sessionId);
    if (!session) {
        return false;
    }
    const pugi::xml_attribute providerId = session.attribute("Provider");
    if (!providerId) {
        return false;
    }
    pugi::xpath_variable_set variables;
    variables.set("id", providerId.value());
    const pugi::xpath_query query("/Migration/Providers/Provider[@Id = $id]/Type", &variables);
    const pugi::xml_node type = query.evaluate_node(document).node();
    if (!type) {
        return false;
    }
    return std::string_view(type.text().get()).find(name) != std::string_view::npos;
}

pugi::xml_attribute ConverterConfiguration::AddAttribute(pugi::xml_node node, const std::string& name,
                                                         const std::string& value) {
    pugi::xml_attribute attribute = node.attribute(name.c_str());
    if (!attribute) {
        attribute = node.append_attribute(name.c_str());
    }
    attribute.set_value(value.c_str());
    return attribute;
}

pugi::xml_attribute ConverterConfiguration::AddAttribute(pugi::xml_node node, const std::string& name,
                                                         bool value) {
    return AddAttribute(node, name, std::string(Flag(value)));
}

pugi::xml_node ConverterConfiguration::AppendElement(pugi::xml_node parent, const std::string& name) {
    return parent.append_child(name.c_str());
}

pugi::xml_node ConverterConfiguration::AppendTextElement(pugi::xml_node parent, const std::string& name,
                                                         const std::string& text) {
    pugi::xml_node element = AppendElement(parent, name);
    if (!text.empty()) {
        element.text().set(text.c_str());
    }
    return element;
}

pugi::xml_node ConverterConfiguration::AppendTextElement(pugi::xml_node parent, const std::string& name,
                                                         bool value) {
    return AppendTextElement(parent, name, std::string(Flag(value)));
}

pugi::xml_node ConverterConfiguration::SetChildText(pugi::xml_node parent, const std::string& path,
                                                    const std::string& text) {
    const pugi::xpath_node selected = SelectNode(parent, path);
    if (selected.attribute()) {
        pugi::xml_attribute attribute = selected.attribute();
        attribute.set_value(text.c_str());
        return selected.parent();
    }
    if (selected.node()) {
        pugi::xml_node node = selected.node();
        if (text.empty()) {
            // An emptied element keeps no stale text child.
            while (node.first_child() && (node.first_child().type() == pugi::node_pcdata ||
                                          node.first_child().type() == pugi::node_cdata)) {
                node.remove_child(node.first_child());
            }
        } else {
            node.text().set(text.c_str());
        }
        return node;
    }
    return AppendTextElement(parent, path, text);
}

pugi::xml_node ConverterConfiguration::SetChildText(pugi::xml_node parent, const std::string& path,
                                                    bool value) {
    return SetChildText(parent, path, std::string(Flag(value)));
}

pugi::xml_node ConverterConfiguration::SetKeyedElement(pugi::xml_node parent, const std::string& elementName,
                                                       const std::string& key, const std::string& value) {
    pugi::xml_node element;
    for (pugi::xml_node child : parent.children(elementName.c_str())) {
        if (key == child.attribute(KeyAttribute).value()) {
            element = child;
            break;
        }
    }
    if (!element) {
        element = AppendElement(parent, elementName);
        AddAttribute(element, KeyAttribute, key);
    }
    AddAttribute(element, ValueAttribute, value);
    return element;
}

pugi::xml_node ConverterConfiguration::SetKeyedElement(pugi::xml_node parent, const std::string& elementName,
                                                       const std::string& key, bool value) {
    return SetKeyedElement(parent, elementName, key, std::string(Flag(value)));
}

std::string ConverterConfiguration::ReadChildText(const pugi::xml_node& node, const std::string& path,
                                                  const std::string& fallback) {
    const pugi::xpath_node selected = SelectNode(node, path);
    if (!selected) {
        return fallback;
    }
    return TextOf(selected);
}

bool ConverterConfiguration::ReadChildBool(const pugi::xml_node& node, const std::string& path,
                                           bool fallback) {
    const pugi::xpath_node selected = SelectNode(node, path);
    if (!selected) {
        return fallback;
    }
    const std::string text = TextOf(selected);
    if (core::EqualsIgnoreCase(text, "true")) {
        return true;
    }
    if (core::EqualsIgnoreCase(text, "false")) {
        return false;
    }
    throw FormatError("\"" + text + "\" is not a boolean (true or false)");
}

bool ConverterConfiguration::ValidatePath(const std::string& label, std::string& path) {
    if (core::Trim(path).empty()) {
        path.clear();
        return true;
    }
    std::string cleaned = core::Trim(core::ReplaceAll(path, "file://", ""));
    while (cleaned.size() >= 2 && ((cleaned.front() == '"' && cleaned.back() == '"') ||
                                   (cleaned.front() == '\'' && cleaned.back() == '\''))) {
        cleaned = core::Trim(cleaned.substr(1, cleaned.size() - 2));
    }
    path = cleaned;
    bool valid = false;
    try {
        const std::filesystem::path candidate(path);
        valid = !path.empty() && candidate.is_absolute() && path.find('\0') == std::string::npos &&
                path.find("//") == std::string::npos && candidate.lexically_normal().string() == path &&
                std::filesystem::exists(candidate.root_path());
        // lexically_normal keeps a trailing "/." or "/.." out; a final "." or ".." segment stays.
        for (const auto& segment : candidate) {
            if (segment == "." || segment == "..") {
                valid = false;
            }
        }
    } catch (...) {
        valid = false;
    }
    if (!valid) {
        detail::ShowMessage(QApplication::activeWindow(), ResourceStrings::ProgramName(),
                            ResourceStrings::Format(ResourceStrings::InvalidPath(), {label, path}),
                            core::PromptLevel::Warning);
    }
    return valid;
}

bool ConverterConfiguration::ValidatePathBox(const std::string& label, QLineEdit* textBox) {
    std::string path = textBox->text().toStdString();
    const bool valid = ValidatePath(label, path);
    textBox->setText(QString::fromStdString(path));
    return valid;
}

} // namespace vantrel::configuration
