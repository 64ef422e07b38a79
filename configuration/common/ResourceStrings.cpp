/*
 * Builds the program's message texts and fills their numbered placeholders. One macro turns each
 * key into an accessor that owns its text as a function-local static, so the text is created on
 * the first call and later calls return the same string. Texts with placeholders are passed on to
 * Format together with their values; the rest are used as they are. Nothing else is shared between
 * the functions, so they can be called in any order.
 */
#include "configuration/common/ResourceStrings.h"

namespace vantrel::configuration {

// Makes one pass over the text per value, counting from 0. Every occurrence of a placeholder is
// replaced, a placeholder without a value stays in the text, and a value without a placeholder has
// no effect. For example, the pattern "{0}: {1}" with the values "Path" and "x" becomes "Path:
// {1}" after the first pass and "Path: x" after the second.
std::string ResourceStrings::Format(const std::string& pattern, std::initializer_list<std::string> values) {
    std::string text = pattern;
    int index = 0;
    for (const auto& value : values) {
        // The closing brace is part of the search text, so "{1}" does not match the start of
        // "{10}".
        const std::string placeholder = "{" + std::to_string(index++) + "}";
        std::string result;
        std::size_t from = 0;
        // The search resumes behind the placeholder in the old text while the output grows in a
        // separate string. A value that contains its own placeholder therefore cannot keep this
        // loop running.
        for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos;
             from = at + placeholder.size()) {
            result.append(text, from, at - from).append(value);
        }
        // Copies what follows the last match; without a match, from is still 0 and the whole text
        // is carried over.
        result.append(text, from, std::string::npos);
        text = std::move(result);
    }
    return text;
}

// Each use needs a matching declaration in the class. Initialisation of the static is thread-safe,
// and the returned reference stays valid until static objects are destroyed at exit.
#define VANTREL_RESOURCE_TEXT(Key, Text)                                                                     \
    const std::string& ResourceStrings::Key() {                                                              \
        static const std::string text(Text);                                                                 \
        return text;                                                                                         \
    }

// A placeholder's number is the index of its value, not its place in the sentence:
// SettingTypeNotSupported shows {1} before {0}, yet its caller still lists the type first.
VANTREL_RESOURCE_TEXT(ProgramName, "Setwright")
VANTREL_RESOURCE_TEXT(SettingTypeNotSupported,
                      "The setting {1} is of the type {0}, which this page cannot load.")
VANTREL_RESOURCE_TEXT(BackDatingNotSupported,
                      "BackDateTimestamps is set, but the installed TFS client cannot check in with a date.")
VANTREL_RESOURCE_TEXT(UserMappingFileLabel, "User mapping file")
VANTREL_RESOURCE_TEXT(MigrationLogFileLabel, "Migration log file")
VANTREL_RESOURCE_TEXT(InvalidPath, "{0}: \"{1}\" is not a valid absolute path.")
VANTREL_RESOURCE_TEXT(SettingsRepaired,
                      "Some settings of the session {0} could not be read; the next save writes the values "
                      "shown:")
VANTREL_RESOURCE_TEXT(SettingRepairLine, "{0}: \"{1}\" becomes {2}")
VANTREL_RESOURCE_TEXT(
    InvalidSessionIdCharacter,
    "The session id \"{0}\" is not a valid name: the character '{1}' at position {2} is not "
    "allowed there.")
VANTREL_RESOURCE_TEXT(EmptySessionId, "Enter a session id.")
VANTREL_RESOURCE_TEXT(NoConverterSelected, "Choose the converter of the session.")
VANTREL_RESOURCE_TEXT(OpenFailed, "The configuration file {0} cannot be opened: {1}")
VANTREL_RESOURCE_TEXT(SessionNotLoadable, "The session {0} cannot be shown: {1}")
VANTREL_RESOURCE_TEXT(SessionNotLoadableByAny,
                      "no installed converter plug-in configures sessions of its kind")
VANTREL_RESOURCE_TEXT(SessionIdExists, "A session with the id {0} exists already.")
VANTREL_RESOURCE_TEXT(SaveChangesQuestion, "The configuration has changed. Save the changes?")
VANTREL_RESOURCE_TEXT(ReadOnlyQuestion, "The file {0} is read-only. Make it writable and save?")
VANTREL_RESOURCE_TEXT(SaveFailed,
                      "The configuration could not be saved to {0}: {1}\nThe file was not changed.")
VANTREL_RESOURCE_TEXT(SavedFileRefused, "The configuration saved to {0} will be refused when it runs: {1}")
VANTREL_RESOURCE_TEXT(PageSaveFailed, "The session {0} could not be saved: {1}\nThe file was not written.")
VANTREL_RESOURCE_TEXT(RunInProgress, "A migration is running. Wait until it ends or stop it first.")
VANTREL_RESOURCE_TEXT(DownloadQuestion, "Open the download page now?")
VANTREL_RESOURCE_TEXT(DownloadOpenFailed, "The download page could not be opened. Its address is {0}")
VANTREL_RESOURCE_TEXT(NotAPlugIn, "The file {0} is not a converter plug-in of this system.")
VANTREL_RESOURCE_TEXT(ConverterNotInstalled,
                      "The converter of these sessions is not installed (no file {0}): they can be edited, "
                      "but not browsed or run.")
VANTREL_RESOURCE_TEXT(DependencyCaption, "Missing client software")
VANTREL_RESOURCE_TEXT(FileFilter, "Migration configurations (*.xml);;All files (*)")
VANTREL_RESOURCE_TEXT(AboutDescription,
                      "Edits and runs migration configurations that move version-control history into TFS.")

} // namespace vantrel::configuration
