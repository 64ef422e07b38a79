#pragma once

// Runs the analysis of a log written with LogBuilder up to a pass (the engine's own steps before
// it), and shows the changeset list as text, so that each case of a pass is one row of a table.

#include "EngineFixture.h"
#include "LogBuilder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::cvs::test {

// (source, target) pairs; a target "-" cloaks the source.
using MappingList = std::vector<std::pair<std::string, std::string>>;

// The trunk's /src and the branch BR's, each to its own TFS folder.
inline MappingList TrunkAndBranch() {
    return {{"/src", "$/P/main"}, {"BR:/src", "$/P/BR"}};
}

inline std::vector<toolkit::VersionControlMapping> Mappings(const MappingList& list) {
    std::vector<toolkit::VersionControlMapping> mappings;
    for (const auto& [source, target] : list)
        mappings.push_back(target == "-" ? Mapping(source, "$/P/cloaked", true) : Mapping(source, target));
    return mappings;
}

class PassFixture {
public:
    explicit PassFixture(const MappingList& mappings,
                         const std::vector<std::pair<std::string, std::string>>& settings = {})
        : m_fixture(Mappings(mappings), settings) {}

    CVSAnalysisEngine& Engine() { return *m_fixture.Engine; }
    CVSVersionControlSession& Session() { return *m_fixture.Session; }

    // Parses the log (commit ids consolidate) and runs the engine's steps up to the branch pass:
    // the vendor trunk, change kinds, consolidation and the filters.
    CVSAnalysisEngine::ChangesetList Load(const std::vector<LogFile>& files) {
        CVSAnalysisProvider& store = m_fixture.ParseLog(BuildLog(files));
        CVSAnalysisEngine::ChangesetList changesets = store.ConsolidatedChangesets;
        Engine().DropUnmappedBranches(changesets);
        Engine().DropOrphans(changesets);
        return changesets;
    }

private:
    EngineFixture m_fixture;
};

// A revision of a log: its number, the minute after 10:00 it was made at, its commit id, and
// the rest of the date line ("lines: +1 -0;  ") where it matters.
inline LogRevision Rev(const std::string& number, int minute, const std::string& commit,
                       const std::string& extra = "", const std::string& state = "Exp",
                       const std::string& comment = "change") {
    char date[40];
    std::snprintf(date, sizeof date, "2024-01-02 %02d:%02d:00 +0000", 10 + minute / 60, minute % 60);
    return LogRevision{number, date, "ann", state, commit, comment, extra};
}
inline LogRevision Dead(const std::string& number, int minute, const std::string& commit,
                        const std::string& comment = "change") {
    return Rev(number, minute, commit, "", "dead", comment);
}

// One letter per change kind: Add, Branch, Delete, Edit, Undelete, Label, None.
inline std::string Kinds(framework::CommonChangeKind kind) {
    using framework::CommonChangeKind;
    std::string text;
    const std::pair<CommonChangeKind, char> letters[] = {
        {CommonChangeKind::Add, 'A'},  {CommonChangeKind::Branch, 'B'},   {CommonChangeKind::Delete, 'D'},
        {CommonChangeKind::Edit, 'E'}, {CommonChangeKind::Undelete, 'U'}, {CommonChangeKind::Label, 'L'},
        {CommonChangeKind::None, 'N'}};
    for (const auto& [bit, letter] : letters)
        if (framework::HasAnyKind(kind, bit))
            text += letter;
    return text;
}

// "path@revision:KINDS" for a file, "path/:KINDS" for a folder, then "(BRANCH)" for a label
// item off the trunk and '*' for a recursive one; a
// branch or undelete adds "<-" and where it comes from: the predecessor's revision for a file,
// its branch ("trunk" for the trunk) for a folder.
inline std::string Describe(const CVSHistoryItem& item) {
    const bool folder = item.ItemType() == framework::CommonItemType::Folder;
    std::string text = folder ? item.Name() + "/" : item.Name() + "@" + item.Revision();
    if (item.HasChangeKind(framework::CommonChangeKind::Label) && !item.Branch().empty())
        text += "(" + item.Branch() + ")";
    if (item.Recursive())
        text += "*";
    text += ":" + Kinds(item.ChangeKind());
    const bool fromSomewhere = item.HasChangeKind(framework::CommonChangeKind::Branch) ||
                               item.HasChangeKind(framework::CommonChangeKind::Undelete);
    if (const auto& previous = item.PreviousRevision(); previous && fromSomewhere) {
        if (folder)
            text += "<-" + (previous->Branch().empty() ? std::string("trunk") : previous->Branch());
        else
            text += "<-" + previous->Revision();
    }
    return text;
}

// "Type Name: item item" per changeset, items in name order; a File changeset shows its name
// only when it has one.
inline std::vector<std::string> Describe(const CVSAnalysisEngine::ChangesetList& changesets) {
    std::vector<std::string> lines;
    for (const auto& changeset : changesets) {
        std::string line;
        switch (changeset->Type()) {
        case framework::CommonChangesetType::File:
            line = "File";
            break;
        case framework::CommonChangesetType::Tag:
            line = "Tag";
            break;
        case framework::CommonChangesetType::Branch:
            line = "Branch";
            break;
        }
        if (!changeset->Name().empty())
            line += " " + changeset->Name();
        line += ":";
        auto files = changeset->ReadOnlyFiles();
        // Revisions that make no change (cvs's placeholders) are left out, and so is a changeset
        // of nothing else.
        std::erase_if(
            files, [](const auto& file) { return file->ChangeKind() == framework::CommonChangeKind::None; });
        if (files.empty() && !changeset->ReadOnlyFiles().empty())
            continue;
        std::stable_sort(files.begin(), files.end(), framework::HistoryItemSecondaryComparer::Instance);
        for (const auto& file : files)
            line += " " + Describe(*file);
        lines.push_back(line);
    }
    return lines;
}

} // namespace vantrel::converters::cvs::test
