// The log parser: `cvs log` of a whole module (cvs 1.12.13's output) into the history store.
#include "converters/cvs/CVSAnalysisProvider.h"
#include "converters/cvs/CVSChangesetComparer.h"
#include "converters/cvs/CVSRevisionNumber.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "converters/cvs/detail/LogDate.h"
#include "converters/cvs/detail/LogLineReader.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <charconv>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace vantrel::converters::cvs {

using toolkit::LineEndingType;
using toolkit::TraceManager;

namespace {

// The fixed texts of cvs 1.12.13's log.
constexpr std::string_view WorkingFilePrefix = "Working file: ";
constexpr std::string_view RcsFilePrefix = "RCS file: ";
// Header lines passed over by their start. Lines with a leading tab are skipped beside them,
// because lock holders and access-list names follow their heading on lines of their own.
constexpr std::string_view SkippedHeaderPrefixes[] = {"head:", "branch:", "locks:", "access list:"};
constexpr std::string_view SymbolicNamesPrefix = "symbolic names:";
constexpr std::string_view KeywordPrefix = "keyword substitution:";
constexpr std::string_view RevisionCountPrefix = "total revisions:";
// A key inside the "total revisions:" line, not a line start: ParsePairs splits "total revisions:
// 5;  selected revisions: 5" and the header takes the second value.
constexpr std::string_view RevisionCountKey = "selected revisions";
constexpr std::string_view DescriptionPrefix = "description:";
constexpr std::string_view RevisionPrefix = "revision ";
constexpr std::string_view BranchesPrefix = "branches:";
// Compared with whole lines, so only exactly 28 dashes count; a row of 27 or 29 is plain comment
// text. The same holds for the 77 equals signs of FileEnd.
const std::string Separator(28, '-');
const std::string FileEnd(77, '=');
constexpr std::string_view DateKey = "date";
constexpr std::string_view AuthorKey = "author";
constexpr std::string_view StateKey = "state";
constexpr std::string_view CommitIdKey = "commitid";
constexpr std::string_view LinesKey = "lines";
constexpr std::string_view KeywordOptionKey = "kopt";
// "file NAME was added on branch BR on DATE": the date after the marker.
constexpr std::string_view AddedOnBranchPrefix = " was added on branch ";
// Searched for only after the text of AddedOnBranchPrefix, so a file name that itself holds " on "
// is not mistaken for the marker.
constexpr std::string_view AddedDateMarker = " on ";
constexpr std::string_view CommentLineSeparator = "\n";

// ParseLogFile cuts this many characters off the line to get the path. The trailing blank belongs
// to the prefix; without it every item name would begin with "/ " instead of "/".
static_assert(WorkingFilePrefix.size() == 14);

// A fault of the log; ParseLogFile adds the log, the line (the one last read, unless the fault
// names its own) and the working file.
struct LogFault : std::runtime_error {
    explicit LogFault(const std::string& what, long long line = 0) : std::runtime_error(what), Line(line) {}
    long long Line;
};

using Pairs = std::map<std::string, std::string, std::less<>>;

// "key: value;  key: value;" — parts without a colon are ignored; a key twice is a fault.
Pairs ParsePairs(std::string_view line) {
    // Used for revision data lines as well as for the header's revision count line. The text after
    // the last semicolon has no colon and so adds no entry.
    Pairs pairs;
    for (const std::string& part : core::Split(line, ';')) {
        // Only the first colon divides key from value, so "date: 2005/03/01 10:11:12" gives the
        // key "date" and keeps the colons of the time in the value.
        auto colon = part.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = core::Trim(std::string_view(part).substr(0, colon));
        std::string value = core::Trim(std::string_view(part).substr(colon + 1));
        if (!pairs.emplace(key, value).second)
            throw LogFault("the key \"" + key + "\" appears twice in \"" + std::string(line) + "\"");
    }
    return pairs;
}

// The revision number of a revision line: its first word after the prefix.
std::string RevisionWord(std::string_view line) {
    // The caller has already checked the prefix. Text after the number is dropped: "revision 1.2
    // locked by: x;" gives "1.2". A line with nothing but blanks after the prefix gives an empty
    // word, which the callers then test with IsValid.
    std::string_view rest = line.substr(RevisionPrefix.size());
    std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    std::size_t end = rest.find_first_of(" \t", start);
    return std::string(
        rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// What keeps a revision's data line from being taken: date, author and state, the date
// readable; empty when it can be taken.
std::string RevisionDataProblem(const std::string* line, const std::string& number) {
    // The answer is a text and not an exception because two callers need it differently:
    // ParseRevisions turns it into a fault, while RevisionStartProblem only uses it to decide
    // whether a separator is real. A null line stands for the end of the log.
    if (!line)
        return "the log ends before the data of revision " + number;
    Pairs pairs;
    try {
        pairs = ParsePairs(*line);
    } catch (const LogFault& fault) {
        return fault.what();
    }
    // All three keys must be present, since ParseRevisions looks them up afterwards without
    // testing the result. The commit id, line counts and keyword option may be missing.
    for (std::string_view key : {DateKey, AuthorKey, StateKey})
        if (!pairs.count(key))
            return "revision " + number + " has no " + std::string(key) + " in \"" + *line + "\"";
    const std::string& date = pairs.find(DateKey)->second;
    if (!detail::ParseLogDate(date))
        return "the date \"" + date + "\" of revision " + number + " is not a date";
    return {};
}

// Why a separator and the lines after it start no revision: empty when they do, that is when
// "revision N" with a valid number and a valid data line follow. Otherwise the separator is part
// of the comment.
std::string RevisionStartProblem(const std::string* revisionLine, const std::string* dataLine) {
    // Both pointers come from looking ahead and are null past the end of the log. Nothing is
    // consumed here, so a rejected separator can still be read as a line of the comment.
    if (!revisionLine || !core::StartsWith(*revisionLine, RevisionPrefix))
        return "no revision line";
    const std::string number = RevisionWord(*revisionLine);
    if (!CVSRevisionNumber::IsValid(number))
        return "\"" + number + "\" is not a revision number";
    return RevisionDataProblem(dataLine, number);
}

// The file end closes the last revision only where a file's log can end.
bool FileCanEndBefore(const std::string* next) {
    // A comment may hold a row of 77 equals signs too. Such a row counts as the file end only when
    // the log stops there, an empty line follows or the next "RCS file: " line follows.
    return !next || next->empty() || core::StartsWith(*next, RcsFilePrefix);
}

LineEndingType LineEndingsOf(std::string_view mode) {
    // A "b" anywhere in the mode selects binary, so "b" and "kb" both do, while "kv" gives the
    // default.
    if (mode.find('b') != std::string_view::npos)
        return LineEndingType::Binary;
    return LineEndingType::Default;
}

int LineCount(std::string_view part, std::string_view value) {
    // Reads the digits after the sign: "+12" gives 12. A bare sign or trailing text such as "+1x"
    // is a fault, because parsing must succeed and stop exactly at the end of the part. The whole
    // value is passed only for the message.
    int number = 0;
    auto [end, error] = std::from_chars(part.data() + 1, part.data() + part.size(), number);
    if (part.size() < 2 || error != std::errc() || end != part.data() + part.size())
        throw LogFault("the line counts \"" + std::string(value) + "\" are not whole numbers");
    return number;
}

// "/src/a.c" gives "a.c"; a path without a slash is returned whole. ParseRevisions needs the bare
// name because the automatic comment it looks for names the file without its folder.
std::string FileNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// What one file's header hands to ParseFile. A RevisionCount of -1 means that no count was seen,
// which ParseFileHeader refuses, so a returned header has a count of zero or more. SymbolicNames
// still mixes tags and branches; ParseFile tells them apart.
struct CVSAnalysisProvider::FileHeader {
    std::map<std::string, std::string> SymbolicNames;
    long long RevisionCount = -1;
    std::optional<std::string> KeywordSubstitution;
};

CVSAnalysisProvider::RevisionRules CVSAnalysisProvider::RulesFor(const std::string& path) const {
    auto found = FileRevisionRules.find(path);
    return found != FileRevisionRules.end() ? found->second
                                            : RevisionRules{DefaultInitialRevision, BranchStartSuffixText};
}

// Runs before each parse and again when one fails, so callers find either a complete store or an
// empty one. The filters and settings are left as they are.
void CVSAnalysisProvider::Clear() {
    ParsedChangesets.clear();
    ConsolidatedChangesets.clear();
    Tags.clear();
    Branches.clear();
    FileRevisions.clear();
    FileBranchPoints.clear();
    FileRevisionRules.clear();
}

// Returns true or throws; there is no false result. The reader is declared outside the try block
// so that the handler can still ask it for the line number, and it is opened inside so that a
// failure to open is reported in the same way as a parse fault.
bool CVSAnalysisProvider::ParseLogFile(const std::string& logPath, const std::string& encoding) {
    Clear();
    std::string path;
    std::optional<detail::LogLineReader> opened;
    try {
        detail::LogLineReader& reader = opened.emplace(logPath, encoding);
        // The set and the vector live only for this call. The members pointing at them let
        // ParseFile add to them and must be reset on both ways out, or they would point at
        // destroyed objects.
        std::set<ChangesetPtr, CVSChangesetComparer> sorted;
        std::vector<ChangesetPtr> collected; // for the diagnostic file, in parse order
        m_sorted = &sorted;
        m_collected = &collected;
        // Skips everything up to the next "Working file: " line, including the "RCS file: " line
        // before it. ParseFile then reads that file's part. For a file with no selected revisions
        // the closing row of equals signs is left unread and is skipped here.
        while (auto text = reader.Next()) {
            if (!core::StartsWith(*text, WorkingFilePrefix))
                continue;
            path = std::string(PathPrefix) + text->substr(WorkingFilePrefix.size());
            ParseFile(reader, path, logPath);
            if (std::size_t escaped = reader.TakeEscapedBytes(); escaped > 0) {
                std::string message =
                    "The CVS log of " + path + " holds " + std::to_string(escaped) + " bytes that are not " +
                    (encoding.empty() ? std::string("UTF-8") : encoding) + "; they are kept as \\xNN";
                TraceManager::TraceWarning(message);
                if (Session)
                    Session->MessageLog()->AddMessage(framework::SessionMessageLog::MessageType::Warning,
                                                      framework::SessionMessageLog::Phase::Analysis, path,
                                                      message);
            }
            // A failure between two files must not be blamed on the file just finished.
            path.clear();
        }
        m_sorted = nullptr;
        m_collected = nullptr;
        // Copies the changesets in comparer order, whatever order the log lists the files in.
        ParsedChangesets.assign(sorted.begin(), sorted.end());
        // Revisions were added to the tags and branches in log order, file by file. The sort is
        // stable, so entries the comparer treats as equal keep that order.
        for (auto& [name, tag] : Tags)
            std::stable_sort(tag->Revisions.begin(), tag->Revisions.end(),
                             framework::HistoryItemSecondaryComparer::Instance);
        for (auto& [name, branch] : Branches)
            std::stable_sort(branch->Revisions.begin(), branch->Revisions.end(),
                             framework::HistoryItemSecondaryComparer::Instance);
        return true;
    } catch (const std::exception& failure) {
        m_sorted = nullptr;
        m_collected = nullptr;
        Clear();
        // Stays 0 when the reader could not be opened, and the message then leaves out the line.
        long long line = opened ? opened->LineNumber() : 0;
        // A comment that never ends is noticed only at the end of the log, far from its cause.
        // Such a fault carries the line where the trouble probably began, and that line takes
        // precedence over the last one read.
        if (const auto* fault = dynamic_cast<const LogFault*>(&failure); fault && fault->Line > 0)
            line = fault->Line;
        std::string where = "The CVS log \"" + logPath + "\" cannot be parsed";
        if (line > 0)
            where += " at line " + std::to_string(line);
        if (!path.empty())
            where += " (working file " + path + ")";
        // The original exception is passed along, so its type and details stay available to the
        // caller.
        throw toolkit::MigrationException(where + ": " + failure.what(), std::current_exception());
    }
}

CVSAnalysisProvider::FileHeader CVSAnalysisProvider::ParseFileHeader(detail::LogLineReader& reader,
                                                                     const std::string& path) {
    // Reads up to the first separator or file end and leaves that line unread for ParseRevisions.
    // The symbolic names heading and the revision count are required; the keyword mode is
    // optional.
    FileHeader header;
    bool sawSymbolicNames = false;
    for (;;) {
        auto line = reader.Next();
        if (!line || line->empty())
            throw LogFault("the log ends inside the file's header");
        bool skipped = false;
        for (std::string_view prefix : SkippedHeaderPrefixes)
            skipped = skipped || core::StartsWith(*line, prefix);
        if (skipped || core::StartsWith(*line, "\t"))
            continue; // lock holders and access-list names are tab-indented
        if (core::StartsWith(*line, SymbolicNamesPrefix)) {
            sawSymbolicNames = true;
            // Takes only lines with a leading tab and peeks before reading, so the first other
            // line stays for the outer loop to handle.
            while (const std::string* entry = reader.Peek()) {
                if (entry->empty() || (*entry)[0] != '\t')
                    break;
                std::string text = *reader.Next();
                std::vector<std::string> parts;
                std::size_t start = 0;
                // Cuts the line at tabs, colons and blanks and drops empty pieces: a tab followed
                // by "REL_1: 1.2" gives "REL_1" and "1.2". Any other number of pieces costs only
                // that name, not the parse.
                while (start < text.size()) {
                    std::size_t end = text.find_first_of("\t: ", start);
                    if (end == std::string::npos)
                        end = text.size();
                    if (end > start)
                        parts.push_back(text.substr(start, end - start));
                    start = end + 1;
                }
                if (parts.size() != 2) {
                    TraceManager::TraceWarning("The symbolic name line \"" + text + "\" of " + path +
                                               " is not a name and a number; it is passed over");
                    continue;
                }
                if (!header.SymbolicNames.emplace(parts[0], parts[1]).second)
                    TraceManager::TraceWarning("The symbolic name " + parts[0] + " appears twice in " + path +
                                               " (also at " + parts[1] + "); the first is kept");
            }
            continue;
        }
        if (core::StartsWith(*line, KeywordPrefix)) {
            header.KeywordSubstitution = core::Trim(std::string_view(*line).substr(KeywordPrefix.size()));
            continue;
        }
        if (core::StartsWith(*line, RevisionCountPrefix)) {
            Pairs pairs = ParsePairs(*line);
            if (auto count = pairs.find(RevisionCountKey); count != pairs.end()) {
                long long value = -1;
                auto [end, error] =
                    std::from_chars(count->second.data(), count->second.data() + count->second.size(), value);
                // Requires the entire value to be a number of zero or more. The count decides how
                // many revisions are read, so a misread value would shift the boundary to the next
                // file.
                if (count->second.empty() || error != std::errc() ||
                    end != count->second.data() + count->second.size() || value < 0)
                    throw LogFault("the revision count \"" + count->second + "\" is not a whole number");
                header.RevisionCount = value;
            }
            continue;
        }
        if (core::StartsWith(*line, DescriptionPrefix)) {
            // The description is free text of any length, empty lines included. Its end is found
            // by peeking, because the separator that ends it is the first line ParseRevisions
            // expects.
            for (;;) {
                const std::string* next = reader.Peek();
                if (!next)
                    throw LogFault("the log ends inside the file's description");
                if (*next == Separator || *next == FileEnd)
                    break;
                reader.Next();
            }
            break;
        }
        // Other header lines carry nothing the migration needs.
    }
    if (!sawSymbolicNames)
        throw LogFault("the file's header has no \"symbolic names:\" line");
    if (header.RevisionCount < 0)
        throw LogFault("the file's header has no \"selected revisions\" count");
    return header;
}

CVSAnalysisProvider::ItemList CVSAnalysisProvider::ParseRevisions(detail::LogLineReader& reader,
                                                                  const std::string& path, long long count,
                                                                  RevisionRules& rules,
                                                                  ChangesetList& changesets) {
    // The items refer to their changesets without holding them; `changesets` holds them.
    ItemList items;
    const std::string fileName = FileNameOf(path);
    const std::string addedOnBranch = AutoCommentStart + fileName + std::string(AddedOnBranchPrefix);
    // The header's count drives the loop. A count of 0 reads nothing and returns no items. From
    // the second revision on, the three lines read first have already been checked by the
    // look-ahead that ended the previous comment.
    for (long long index = 0; index < count; ++index) {
        auto separator = reader.Next();
        if (!separator)
            throw LogFault("the log ends before revision " + std::to_string(index + 1) + " of " +
                           std::to_string(count));
        if (*separator != Separator)
            throw LogFault("a revision separator was expected, not \"" + *separator + "\"");
        auto revisionLine = reader.Next();
        if (!revisionLine || !core::StartsWith(*revisionLine, RevisionPrefix))
            throw LogFault(
                "a \"revision\" line was expected" +
                (revisionLine ? ", not \"" + *revisionLine + "\"" : std::string(", not the end of the log")));
        std::string number = RevisionWord(*revisionLine);
        if (!CVSRevisionNumber::IsValid(number))
            throw LogFault("\"" + number + "\" is not a revision number");

        auto item = std::make_shared<CVSHistoryItem>();
        item->SetName(path);
        item->SetRevision(number);
        auto changeset = std::make_shared<CVSChangeset>();

        auto dataLine = reader.Next();
        if (!dataLine)
            throw LogFault("the log ends before the data of revision " + number);
        if (std::string problem = RevisionDataProblem(&*dataLine, number); !problem.empty())
            throw LogFault(problem);
        // The check above has established that date, author and state exist and that the date can
        // be read, so the results are used here without further tests.
        Pairs pairs = ParsePairs(*dataLine);
        auto date = detail::ParseLogDate(pairs.find(DateKey)->second);
        item->SetDate(*date);
        changeset->SetDate(*date);
        changeset->SetAuthor(pairs.find(AuthorKey)->second);
        item->State = pairs.find(StateKey)->second;
        if (auto commit = pairs.find(CommitIdKey); commit != pairs.end())
            item->CommitId = commit->second;
        // Only the form "+3 -1" is taken: two parts, the first with a plus and the second with a
        // minus. Any other shape leaves the counts unset without a fault, but the right shape with
        // something other than numbers is one.
        if (auto lines = pairs.find(LinesKey); lines != pairs.end()) {
            std::vector<std::string> parts;
            for (const std::string& part : core::Split(lines->second, ' '))
                if (!part.empty())
                    parts.push_back(part);
            if (parts.size() == 2 && parts[0][0] == '+' && parts[1][0] == '-') {
                item->LinesAdded = LineCount(parts[0], lines->second);
                item->LinesRemoved = LineCount(parts[1], lines->second);
            }
        }
        if (auto option = pairs.find(KeywordOptionKey); option != pairs.end()) {
            item->LineEndings = LineEndingsOf(option->second);
            // Remembers that the option was given. A revision with its own "kv" has the same
            // default line endings as one without an option, and only this set lets ParseFile keep
            // the file's mode from overriding the first.
            m_ownKeywordOption.insert(item.get());
        }

        // The line listing a revision's branches is optional. It is consumed here because it would
        // otherwise become the first line of the comment.
        if (const std::string* next = reader.Peek(); next && core::StartsWith(*next, BranchesPrefix))
            reader.Next();

        // Decides what may end the comment: before the last counted revision only a separator with
        // a real revision after it, and for the last one only the file end.
        const bool last = index + 1 == count;
        std::string comment;
        bool first = true;
        // Where the log most likely went wrong when a comment never ends: the first separator
        // that starts no revision, or a file end that comes before the count is reached.
        std::optional<LogFault> hint;
        for (;;) {
            const std::string* next = reader.Peek();
            if (!next) {
                if (hint)
                    throw *hint;
                throw LogFault("the log ends inside the comment of revision " + number);
            }
            if (!last && *next == Separator) {
                // Looks at the two lines after the separator. A comment may contain a row of 28
                // dashes, so the separator ends it only if a valid revision line and a valid data
                // line follow. The separator itself stays unread for the next round.
                std::string problem = RevisionStartProblem(reader.Peek(1), reader.Peek(2));
                if (problem.empty())
                    break;
                if (!hint && reader.Peek(1) && core::StartsWith(*reader.Peek(1), RevisionPrefix))
                    hint = LogFault(problem,
                                    reader.LineNumber() +
                                        (CVSRevisionNumber::IsValid(RevisionWord(*reader.Peek(1))) ? 3 : 2));
            }
            if (*next == FileEnd && FileCanEndBefore(reader.Peek(1))) {
                if (last) {
                    reader.Next();
                    break;
                }
                // Reading goes on and the row becomes comment text, because more revisions are
                // still expected. If none turns up, this hint explains the failure better than the
                // end of the log would.
                if (!hint)
                    hint = LogFault("the file ends after " + std::to_string(index + 1) +
                                        " revisions, not the " + std::to_string(count) + " its header counts",
                                    reader.LineNumber() + 1);
            }
            // The flag, not an empty comment, tells whether this is the first line. A comment
            // starting with an empty line followed by "fix" thus keeps its leading line break.
            if (!first)
                comment += CommentLineSeparator;
            comment += *reader.Next();
            first = false;
        }
        // For a comment such as "file a.c was added on branch BR on 2005-03-01 10:00:00" the date
        // in the text replaces the one from the data line, on the item and its changeset alike. If
        // that date cannot be read, the first one stays.
        if (core::StartsWith(comment, addedOnBranch)) {
            std::size_t marker = comment.find(AddedDateMarker, addedOnBranch.size());
            if (marker != std::string::npos)
                if (auto added = detail::ParseLogDate(comment.substr(marker + AddedDateMarker.size()))) {
                    item->SetDate(*added);
                    changeset->SetDate(*added);
                }
        }
        changeset->SetComment(std::move(comment));
        item->SetChangeset(changeset);
        changeset->Files().push_back(item);
        items.push_back(item);
        changesets.push_back(changeset);
    }

    // Links, decided from this file's own log: a file that lists the vendor-import revision
    // starts there; others start at 1.1.
    rules = {DefaultInitialRevision, BranchStartSuffixText};
    for (const ItemPtr& item : items)
        if (item->Revision() == VendorImportRevision)
            rules.InitialRevision = VendorImportRevision;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string& number = items[k]->Revision();
        // The log lists each line of development newest first.
        if (k > 0 && CVSRevisionNumber::IsSameBranch(items[k - 1]->Revision(), number))
            items[k - 1]->SetPreviousRevision(items[k]);
        // A first revision on a branch follows the revision its branch sprouts from; trunk
        // numbers such as 2.1 never start a branch.
        if (CVSRevisionNumber::Split(number).size() >= 4 && core::EndsWith(number, rules.BranchStartSuffix) &&
            number != rules.InitialRevision) {
            for (std::size_t j = 0; j < items.size(); ++j)
                if (CVSRevisionNumber::IsDirectBranchOf(number, items[j]->Revision())) {
                    items[k]->SetPreviousRevision(items[j]);
                    break;
                }
        }
    }

    // A revision dated before its predecessor takes the predecessor's date.
    std::vector<std::string> changed;
    for (bool again = true; again;) {
        again = false;
        for (std::size_t k = items.size(); k-- > 0;) {
            const ItemPtr& previous = items[k]->PreviousRevision();
            if (previous && previous->Date() > items[k]->Date()) {
                items[k]->SetDate(previous->Date());
                items[k]->Changeset()->SetDate(previous->Date());
                if (std::find(changed.begin(), changed.end(), items[k]->Revision()) == changed.end())
                    changed.push_back(items[k]->Revision());
                again = true;
            }
        }
    }
    if (!changed.empty()) {
        std::string list;
        for (const std::string& revision : changed)
            list += (list.empty() ? "" : ", ") + revision;
        TraceManager::TraceWarning("Revisions of " + path +
                                   " are dated before their predecessors and take their "
                                   "dates: " +
                                   list);
    }
    return items;
}

void CVSAnalysisProvider::ParseFile(detail::LogLineReader& reader, const std::string& path,
                                    const std::string& logPath) {
    // The order matters: ParseRevisions settles comments, links and dates first, and only then do
    // the changesets enter the sorted set and the dates reach tags and branches.
    FileHeader header = ParseFileHeader(reader, path);
    RevisionRules rules;
    ChangesetList changesets;
    ItemList items = ParseRevisions(reader, path, header.RevisionCount, rules, changesets);
    if (static_cast<long long>(items.size()) != header.RevisionCount)
        throw LogFault("the file lists " + std::to_string(items.size()) + " revisions, not " +
                       std::to_string(header.RevisionCount));
    // The file's keyword mode is only a fallback, for revisions that carry no option of their own.
    if (header.KeywordSubstitution && !header.KeywordSubstitution->empty())
        for (const ItemPtr& item : items)
            if (item->LineEndings == LineEndingType::Default && !m_ownKeywordOption.count(item.get()))
                item->LineEndings = LineEndingsOf(*header.KeywordSubstitution);
    // The set holds plain pointers to this file's items and has no meaning for the next file.
    m_ownKeywordOption.clear();
    FileRevisions[path] = items;
    FileRevisionRules[path] = rules;

    // Names whose number is a revision are tags; the rest denote branches.
    std::vector<std::pair<std::string, std::string>> remaining(header.SymbolicNames.begin(),
                                                               header.SymbolicNames.end());
    std::vector<std::pair<std::string, std::string>> tagCandidates;
    for (const ItemPtr& item : items) {
        // One revision can carry several tags, so the search goes on after a match. Each match
        // leaves the list, which means that a revision listed twice does not collect its tags
        // twice.
        for (auto name = remaining.begin(); name != remaining.end();) {
            if (name->second == item->Revision()) {
                tagCandidates.push_back(*name);
                name = remaining.erase(name);
            } else {
                ++name;
            }
        }
        for (const auto& [name, number] : remaining)
            if (CVSRevisionNumber::IsOnBranch(item->Revision(), number))
                item->SetBranch(name);
    }

    for (const ItemPtr& item : items) {
        ChangesetPtr changeset = item->Changeset();
        // When the set already holds an equal changeset, nothing is inserted and `stored` refers
        // to the earlier one.
        auto [stored, added] = m_sorted->insert(changeset);
        if (!added) {
            // The same file revision at the same date listed twice: the first one stands.
            TraceManager::TraceWarning("The CVS log lists " + item->ToString() + " twice; the first is kept");
            std::filesystem::path diagnostic =
                std::filesystem::path(logPath).parent_path() / DuplicateDiagnosticFileName;
            try {
                // Writes what was collected before the duplicate. The file only helps with
                // diagnosis, so a failure to write it is a warning and the parse goes on.
                SaveChangesets(diagnostic.string(), *m_collected);
            } catch (const std::exception& failure) {
                TraceManager::TraceWarning(std::string("Cannot write the diagnostic file: ") +
                                           failure.what());
            }
            // The item's own changeset is held only by this call's local list and goes away with
            // it, so the item has to refer to the stored one instead.
            item->SetChangeset(*stored);
        } else {
            m_collected->push_back(changeset);
        }
        ChangesetPtr holder = *stored;
        if (item->Date() < holder->StartDate())
            holder->SetStartDate(item->Date());
        if (item->Date() > holder->EndDate())
            holder->SetEndDate(item->Date());
        // A tag candidate is dropped once its revision is found, whether or not the filter lets
        // the name through.
        for (auto candidate = tagCandidates.begin(); candidate != tagCandidates.end();) {
            if (candidate->second == item->Revision()) {
                if (PassesTagFilter(candidate->first))
                    RegisterTag(item, candidate->first);
                candidate = tagCandidates.erase(candidate);
            } else {
                ++candidate;
            }
        }
    }

    // Creates the entry even for a file without branches, so every parsed file has one.
    auto& branchPoints = FileBranchPoints[path];
    branchPoints.clear();
    for (const auto& [name, number] : remaining) {
        if (!PassesBranchFilter(name))
            continue;
        ItemPtr branchPoint;
        ItemPtr firstOnBranch;
        // One pass finds both ends of the connection: among the possible branch points the one
        // with the longest revision text, the first listed on a tie, and among the revisions on
        // the branch the lowest. Either can be missing; a branch without commits in this file
        // still has its branch point registered.
        for (const ItemPtr& item : items) {
            if (CVSRevisionNumber::IsBranchPointOf(item->Revision(), number) &&
                (!branchPoint || item->Revision().size() > branchPoint->Revision().size()))
                branchPoint = item;
            if (CVSRevisionNumber::IsOnBranch(item->Revision(), number) &&
                (!firstOnBranch ||
                 CVSRevisionNumber::CompareRevisions(item->Revision(), firstOnBranch->Revision()) < 0))
                firstOnBranch = item;
        }
        if (firstOnBranch)
            RegisterBranch(firstOnBranch, name);
        if (branchPoint) {
            // Recorded only when the branch point is a listed revision, with the number exactly as
            // the header gives it.
            branchPoints[name] = number;
            RegisterBranchPoint(branchPoint, name);
        } else {
            TraceManager::TraceInformation("The branch " + name + " (" + number +
                                           ") has no branch point in " + path);
        }
    }
}

bool CVSAnalysisProvider::PassesTagFilter(const std::string& name) {
    // The filter is asked once per name and the answer is reused for later files, since a module's
    // tags usually recur in many of them. The inserted true is only a placeholder until the next
    // step sets the answer.
    auto [answer, added] = m_tagAnswers.emplace(name, true);
    if (added)
        answer->second = !TagFilter || TagFilter(name);
    return answer->second;
}

bool CVSAnalysisProvider::PassesBranchFilter(const std::string& name) {
    auto [answer, added] = m_branchAnswers.emplace(name, true);
    if (added && Session) {
        // With a session, one mapping that is not cloaked is enough to pass. A branch with no
        // mappings, or with cloaked ones only, is dropped.
        bool mapped = false;
        for (const auto& mapping : Session->GetBranchMappings(name))
            mapped = mapped || !mapping.Cloak;
        answer->second = mapped;
    }
    return answer->second;
}

// Links both ways: the item lists the tag and the tag lists the item. The tag's date ends up as
// the latest among its revisions, so revisions of 1 and 5 March give 5 March in whatever order
// they arrive.
bool CVSAnalysisProvider::RegisterTag(const ItemPtr& item, const std::string& name) {
    auto [entry, added] = Tags.emplace(name, nullptr);
    if (added) {
        entry->second = std::make_shared<CVSTag>(name);
        entry->second->Date = item->Date();
    }
    const TagPtr& tag = entry->second;
    item->Tags().push_back(tag);
    tag->Revisions.push_back(item);
    if (item->Date() > tag->Date)
        tag->Date = item->Date();
    return true;
}

// Widens the span of first commits on the branch over all files. The item is not added to the
// branch's Revisions, which RegisterBranchPoint fills with branch points.
bool CVSAnalysisProvider::RegisterBranch(const ItemPtr& item, const std::string& name) {
    auto [entry, added] = Branches.emplace(name, nullptr);
    if (added)
        entry->second = std::make_shared<CVSBranch>(name);
    const BranchPtr& branch = entry->second;
    if (item->Date() > branch->LatestFirstCommit)
        branch->LatestFirstCommit = item->Date();
    if (item->Date() < branch->EarliestFirstCommit)
        branch->EarliestFirstCommit = item->Date();
    return true;
}

// The counterpart of RegisterTag for branches: it links item and branch both ways and moves the
// branch's date forward to the latest branch point. The entry may already exist, because
// RegisterBranch runs first when the file has commits on the branch.
bool CVSAnalysisProvider::RegisterBranchPoint(const ItemPtr& item, const std::string& name) {
    auto [entry, added] = Branches.emplace(name, nullptr);
    if (added) {
        entry->second = std::make_shared<CVSBranch>(name);
        entry->second->Date = item->Date();
    }
    const BranchPtr& branch = entry->second;
    item->BranchPoints().push_back(branch);
    branch->Revisions.push_back(item);
    if (item->Date() > branch->Date)
        branch->Date = item->Date();
    return true;
}

} // namespace vantrel::converters::cvs
