// The class-wide cleaning operations of PathMatcher: comments, TFS server paths, local paths.
#include "framework/PathMatcher.h"

#include "framework/SessionMessageLog.h"
#include "framework/detail/MessagePattern.h"
#include "framework/detail/PathRepairs.h"
#include "framework/detail/XmlText.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace vantrel::framework {

namespace {

using MessageType = SessionMessageLog::MessageType;
using Phase = SessionMessageLog::Phase;

constexpr std::string_view ServerRoot = "$/";
constexpr std::string_view CodeSeparator = ", ";
constexpr std::string_view PathControlPattern =
    "Removed the characters {0} that TFS cannot store from the path \"{1}\".";

// Tab, line feed and carriage return are control characters too, so they are let through before
// the category is tested. What counts as unassigned depends on the Unicode data of the ICU library
// in use. Format characters such as U+200B have a category of their own and stay.
bool IsRemoved(UChar32 c) {
    if (c == 0x09 || c == 0x0A || c == 0x0D) {
        return false;
    }
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_CONTROL_CHAR || category == U_UNASSIGNED;
}

// Pads to at least four hex digits: 7 gives "U+0007", while 0x1F600 gives "U+1F600".
std::string FormatCode(UChar32 c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// The "0x" form marks a raw byte that could not be decoded, so a message tells it apart from a
// removed code point.
std::string FormatByte(unsigned char byte) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

// Cleans `text` and, when `removedCodes` is given, lists every removed code once in order of
// first appearance.
std::string Clean(std::string_view text, std::vector<std::string>* removedCodes) {
    std::string result;
    result.reserve(text.size());
    auto note = [&](std::string code) {
        // The linear search keeps the codes in order of first appearance, which a sorted set would
        // lose. Without a list nothing is recorded.
        if (removedCodes &&
            std::find(removedCodes->begin(), removedCodes->end(), code) == removedCodes->end()) {
            removedCodes->push_back(std::move(code));
        }
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        const int32_t start = index;
        UChar32 c = 0;
        // U8_NEXT moves `index` past what it reads and makes `c` negative for ill-formed bytes. So
        // `start` to `index` spans just the bytes of this step, and the loop advances on bad input
        // too.
        U8_NEXT(bytes, index, length, c);
        if (c < 0) {
            for (int32_t k = start; k < index; ++k) {
                note(FormatByte(bytes[k]));
            }
            continue;
        }
        if (IsRemoved(c)) {
            note(FormatCode(c));
            continue;
        }
        // Copies the original bytes instead of encoding `c` again, so kept text is unchanged byte
        // for byte: "a", U+0007, "b" gives "ab".
        result.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
    }
    return result;
}

void WriteConsoleLine(const std::string& text) {
    // One lock shared by every call, so lines written here from different threads do not mix.
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::cout << core::Redacted(text) << std::endl;
}

// Logs a message once; the console and the trace see it when the log takes it (or there is no
// log), so a repeated repair does not flood them.
void Report(SessionMessageLog* log, MessageType type, std::string_view context, const std::string& message,
            bool toConsoleAndTrace) {
    // Without a log there is no record of earlier messages, so each call counts as new.
    const bool fresh = log ? log->AddMessageOnce(type, Phase::Analysis, context, message) : true;
    if (fresh && toConsoleAndTrace) {
        const std::string visible = detail::VisibleText(message);
        WriteConsoleLine(visible);
        toolkit::TraceManager::TraceInformation(visible);
    }
}

void ReportRepair(SessionMessageLog* log, std::string_view what, const std::string& before,
                  const std::string& after) {
    Report(log, MessageType::Warning, "",
           "The server path \"" + before + "\" " + std::string(what) + "; it becomes \"" + after + "\".",
           true);
}

// The repairs after the control characters, in their fixed order. `report` gets each step that
// changed the path (its description, the path before, the path after).
template <class Report>
std::string RepairPath(std::string_view path, std::string_view prefix, Report report) {
    // `path` must start with `prefix`. The prefix is cut off so that no repair touches it, such as
    // the '$' of "$/" in the step for leading dollars, and it is put back whenever a full path is
    // built.
    std::string rest(path.substr(prefix.size()));
    std::string current(path);
    if (detail::ReplaceInvalidCharacters(rest)) {
        std::string next = std::string(prefix) + rest;
        report("holds characters that TFS does not allow in a path", current, next);
        current = std::move(next);
    }
    // Split only after the invalid characters are replaced, so the steps below work on names
    // already repaired.
    std::vector<std::string> segments = detail::SplitSegments(rest);
    struct Step {
        bool (*Repair)(std::vector<std::string>&);
        std::string_view What;
    };
    // Each step edits the segments in place and returns whether it changed them. A step sees the
    // result of those before it, so reordering the table can change both the final path and the
    // reports.
    static constexpr Step steps[] = {
        {detail::RepairSegmentEnds, "has a name that ends in a blank or a dot"},
        {detail::RepairDeviceNames, "names a reserved device"},
        {detail::RepairReservedBaseNames, "has a reserved name"},
        {detail::RepairShortNames, "has a name in short-name form"},
        {detail::RepairLeadingDollar, "has a name that starts with '$'"},
    };
    for (const Step& step : steps) {
        if (step.Repair(segments)) {
            // `current` still holds the path before this step, which the report needs, so it is
            // replaced only afterwards.
            std::string next = detail::JoinSegments(prefix, segments);
            report(step.What, current, next);
            current = std::move(next);
        }
    }
    return current;
}

// The workspace path of a cleaned server path: the local path carries the server path after its
// '$' at its end, and that part is replaced by the cleaned one.
std::string RepairedLocalPath(std::string_view localPath, std::string_view serverPath,
                              std::string_view cleanedServerPath) {
    if (localPath.empty() || serverPath.empty() || serverPath.front() != '$' || cleanedServerPath.empty()) {
        return std::string(localPath);
    }
    // Example: with "$/proj/x" cleaned to "$/proj/y", the tail is "/proj/x", and the local path
    // "/ws/proj/x" becomes "/ws" plus "/proj/y". A local path that does not end in the tail is
    // returned as given.
    const std::string_view tail = serverPath.substr(1);
    if (tail.empty() || !localPath.ends_with(tail)) {
        return std::string(localPath);
    }
    return std::string(localPath.substr(0, localPath.size() - tail.size())) +
           std::string(cleanedServerPath.substr(1));
}

// `length` must be greater than `limit`, because the subtraction is unsigned. A folder path of 250
// units is reported as 3 over the limit of 247.
std::string LengthMessage(std::string_view which, std::string_view path, std::size_t length,
                          std::size_t limit, bool isFolder, bool dropping) {
    return "The " + std::string(which) + " path \"" + std::string(path) + "\" of a " +
           (isFolder ? "folder" : "file") + " is " + std::to_string(length - limit) +
           " characters longer than the limit of " + std::to_string(limit) +
           (dropping ? "."
                     : ". Map it to a shorter target folder, or set DropLongPaths to go on without it.");
}

} // namespace

std::string PathMatcher::CleanCommentText(std::string_view text) {
    return Clean(text, nullptr);
}

std::string PathMatcher::CleanComment(std::string_view text, SessionMessageLog* messageLog,
                                      std::string_view messagePattern) {
    if (text.empty()) {
        return std::string(text);
    }
    std::vector<std::string> removed;
    std::string cleaned = Clean(text, &removed);
    // The list is filled only when something was removed, so text that needs no cleaning causes no
    // message.
    if (!removed.empty()) {
        const std::string message =
            detail::FormatPattern(messagePattern, {core::Join(removed, CodeSeparator), std::string(text)});
        Report(messageLog, MessageType::Warning, "", message, true);
    }
    return cleaned;
}

std::string PathMatcher::CleanServerPath(std::string_view serverPath, std::string_view localPath,
                                         bool isFolder, SessionMessageLog* messageLog, bool dropLongPaths,
                                         std::string* overLong) {
    const std::string withoutControls = CleanComment(serverPath, messageLog, PathControlPattern);
    // The root stays as it is; a path without "$/" (which TFS would refuse anyway) keeps its
    // leading separator.
    const std::string_view root = std::string_view(withoutControls).starts_with(ServerRoot) ? ServerRoot
                                  : std::string_view(withoutControls).starts_with("/") ? std::string_view("/")
                                                                                       : std::string_view();
    std::string cleaned =
        RepairPath(withoutControls, root,
                   [&](std::string_view what, const std::string& before, const std::string& after) {
                       ReportRepair(messageLog, what, before, after);
                   });

    // Measured after the repairs, since some of them make the path longer.
    const std::size_t limit = isFolder ? MaxFolderPathLength : MaxFilePathLength;
    // An empty `message` means that both paths fit; the decision further down rests on it.
    std::string message;
    std::string offending;
    // The local path is measured only when the server path fits, so one call yields at most one
    // length message.
    if (const std::size_t length = core::Utf16Length(cleaned); length > limit) {
        offending = cleaned;
        message = LengthMessage("server", cleaned, length, limit, isFolder, dropLongPaths && overLong);
    } else {
        // Takes the server path as given, not the cleaned one, because that is the text the local
        // path is expected to end in. An empty local path has length 0 and passes.
        const std::string local = RepairedLocalPath(localPath, serverPath, cleaned);
        if (const std::size_t localLength = core::Utf16Length(local); localLength > limit) {
            offending = local;
            message = LengthMessage("local", local, localLength, limit, isFolder, dropLongPaths && overLong);
        }
    }
    // Cleared on every call that gets this far, so a caller that reuses the string does not take
    // an earlier message for this path.
    if (overLong) {
        overLong->clear();
    }
    // With dropLongPaths and `overLong` the caller gets the message and nothing is logged here.
    // Otherwise the message is logged, and only without dropLongPaths does the call then throw.
    if (!message.empty() && dropLongPaths && overLong) {
        *overLong = std::move(message);
    } else if (!message.empty()) {
        // Logged before the throw, so the Error is passed to the log even if a caller catches the
        // exception. The path that is too long serves as context.
        Report(messageLog, MessageType::Error, offending, message, false);
        if (!dropLongPaths) {
            throw toolkit::MigrationException(message);
        }
    }
    // With dropLongPaths this may still be an over-long path; a returned value alone does not show
    // that it fits.
    return cleaned;
}

std::string PathMatcher::CleanLocalPath(std::string_view path, bool /*flag*/) {
    const std::string withoutControls = Clean(path, nullptr);
    // A relative path has no root to protect, so the empty prefix puts the whole text under
    // repair, a leading '$' included. The callback does nothing, which keeps this call silent.
    return RepairPath(withoutControls, "", [](std::string_view, const std::string&, const std::string&) {});
}

} // namespace vantrel::framework
