#pragma once

#include <string>
#include <string_view>

namespace vantrel::toolkit {
class SettingsSection;
}

namespace vantrel::converters::cvs {

// The encodings of the CVS settings, as the names iconv knows. A setting holds a code page behind
// the prefix ("CP1252", "cp28591": the usual Windows, ISO-8859, UTF-8, UTF-16 and ASCII pages),
// one of the names UTF-8, UTF-16LE and ASCII, or any other name iconv knows ("ISO-8859-1").
// Empty or absent means UTF-8, never the process locale.
class CVSEncodings {
public:
    static constexpr const char* LogFileEncodingSettingKey = "LogFileEncoding";
    static constexpr const char* ClientOutputEncodingSettingKey = "ClientOutputEncoding";
    static constexpr const char* CodePagePrefix = "CP";

    // The iconv name of a setting's text; "" for UTF-8. A text that names no known encoding is a
    // MigrationException naming the setting and the text: decoding with a guess would mis-read
    // every name and comment without a word.
    static std::string Resolve(std::string_view key, std::string_view text);
    static std::string FromSetting(const toolkit::SettingsSection& settings, std::string_view key);
    // The iconv name of a code page; "" for UTF-8 (and 0), "?" when the table has none.
    static std::string CodePageName(long long codePage);
};

} // namespace vantrel::converters::cvs
