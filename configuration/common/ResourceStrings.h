#pragma once

#include <string>

namespace vantrel::configuration {

// Setwright's user-facing texts, one accessor per key. A text with placeholders is a pattern:
// "{0}", "{1}" ... are filled with Format.
class ResourceStrings {
public:
    ResourceStrings() = delete;

    static std::string Format(const std::string& pattern, std::initializer_list<std::string> values);

    static const std::string& ProgramName();
    // {0} = the type, {1} = the property.
    static const std::string& SettingTypeNotSupported();
    static const std::string& BackDatingNotSupported();
    static const std::string& UserMappingFileLabel();
    static const std::string& MigrationLogFileLabel();
    // {0} = the label, {1} = the path.
    static const std::string& InvalidPath();
    // {0} = the session; then one line per repair.
    static const std::string& SettingsRepaired();
    // {0} = the key, {1} = the stored text, {2} = the new value.
    static const std::string& SettingRepairLine();
    // {0} = the id, {1} = the character, {2} = its position.
    static const std::string& InvalidSessionIdCharacter();
    static const std::string& EmptySessionId();
    static const std::string& NoConverterSelected();
    // {0} = the path, {1} = the reason.
    static const std::string& OpenFailed();
    // {0} = the session id, {1} = what failed.
    static const std::string& SessionNotLoadable();
    static const std::string& SessionNotLoadableByAny();
    // {0} = the id.
    static const std::string& SessionIdExists();
    static const std::string& SaveChangesQuestion();
    // {0} = the path.
    static const std::string& ReadOnlyQuestion();
    // {0} = the path, {1} = the reason.
    static const std::string& SaveFailed();
    // {0} = the path, {1} = the parser's message.
    static const std::string& SavedFileRefused();
    // {0} = the session, {1} = the reason.
    static const std::string& PageSaveFailed();
    static const std::string& RunInProgress();
    static const std::string& DownloadQuestion();
    // {0} = the address.
    static const std::string& DownloadOpenFailed();
    // {0} = the file.
    static const std::string& NotAPlugIn();
    static const std::string& ConverterNotInstalled();
    static const std::string& DependencyCaption();
    static const std::string& FileFilter();
    static const std::string& AboutDescription();
};

} // namespace vantrel::configuration
