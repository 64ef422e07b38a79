#pragma once

#include "converters/starteam/ViewScanState.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vantrel::converters::starteam {

// A text list of item ids known from outside, so the deleted-item probing need not ask for them:
// one "VIEW-ID,ITEM-ID,FLAG" line per item (view -1: every view; flag -1: not deleted, anything
// else: deleted there). The ids between two listed ids are taken as no deleted items at all.
class DeletedItemExternalList {
public:
    // Only a file whose name ends in this (ignoring case) is read.
    static constexpr const char* Extension = ".csv";

    static bool HasExtension(const std::string& path);

    // Gives each listed id without a state its state, then every unlisted id between two listed
    // ones a no-views state. A line that does not read as three integers is passed to `warn`
    // (line number and text) and ends the reading; the lines before it count. A file that cannot
    // be read throws core's error naming it.
    // `listed` gets every id the file names.
    static void Read(const std::string& path, std::map<std::int32_t, ViewScanState>& states,
                     std::set<std::int32_t>& listed,
                     const std::function<void(int line, const std::string& text)>& warn);
};

} // namespace vantrel::converters::starteam
