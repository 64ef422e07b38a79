/*
 * Saves a provider's changesets as one file of nested elements and rebuilds them from it as new
 * objects. Saving goes from the list to each changeset and on to each item, collects all text in a
 * single AnalysedHistoryWriter and touches the disk only at the end. Loading takes the same path
 * with a nested reader for each element that has children. The writing and reading methods work in
 * pairs that use the same elements in the same order, so a change to one side needs the matching
 * change on the other.
 */
#pragma once

// The analysed-history file of CommonAnalysisProvider; included by CommonAnalysisProvider.h.

#include "framework/AnalysedHistoryError.h"
#include "framework/detail/AnalysedHistoryFormat.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include <filesystem>

namespace vantrel::framework {

template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::SaveChangesets(const std::string& path,
                                                               const ChangesetList& changesets) {
    namespace h = detail::history;
    // The writer holds the whole text in memory, so an exception while a changeset is being
    // written leaves an existing file at the path as it was.
    AnalysedHistoryWriter writer;
    writer.StartElement(h::Root, h::FormatAttribute, h::FormatVersion);
    writer.StartElement(h::Changesets);
    std::int64_t fileCount = 0;
    for (const ChangesetPtr& changeset : changesets) {
        writer.StartElement(h::Changeset);
        WriteChangeset(writer, *changeset);
        writer.EndElement();
        // Sums the files over all changesets: two changesets with 2 and 3 files give 5.
        fileCount += static_cast<std::int64_t>(changeset->ReadOnlyFiles().size());
    }
    writer.WriteNumberElement(h::FileCount, fileCount);
    writer.EndElement();
    // Extra information goes inside the root but after the changeset list, which is where
    // LoadChangesets calls ReadExtraInformation.
    WriteExtraInformation(writer);
    writer.EndElement();

    // A bare file name has an empty parent path, and then there is no folder to create.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        core::CreateDirectories(folder.string());
    }
    core::WriteFileAtomically(path, writer.TakeText());
}

// Start date, end date and Id are not written here, so ReadChangeset cannot bring them back; of
// the dates, only Date makes the round trip.
template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::WriteChangeset(AnalysedHistoryWriter& writer,
                                                               const TChangeset& changeset) {
    namespace h = detail::history;
    writer.WriteDateElement(h::Date, changeset.Date());
    writer.WriteTextElement(h::Author, changeset.Author());
    writer.WriteTextElement(h::Comment, changeset.Comment());
    writer.WriteTextElement(h::Type, ToString(changeset.Type()));
    // An empty name is left out altogether, which is why ReadChangeset reads this element as
    // optional.
    if (!changeset.Name().empty()) {
        writer.WriteTextElement(h::Name, changeset.Name());
    }
    writer.StartElement(h::Files);
    for (const ItemPtr& item : changeset.ReadOnlyFiles()) {
        writer.StartElement(h::File);
        WriteItem(writer, *item);
        writer.EndElement();
    }
    writer.EndElement();
}

// Branch, the recursive mark and the previous revision are written only when present. ReadItem
// takes a missing element as "keep the default of a new item".
template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::WriteItem(AnalysedHistoryWriter& writer, const TItem& item) {
    namespace h = detail::history;
    writer.WriteTextElement(h::Name, item.Name());
    writer.WriteTextElement(h::Revision, item.Revision());
    // Only the name and revision of the previous item are kept. Its own date, branch and earlier
    // revisions are lost, so a loaded item has a history one step deep.
    if (const ItemPtr& previous = item.PreviousRevision()) {
        writer.WriteTextElement(h::PreviousName, previous->Name());
        writer.WriteTextElement(h::PreviousRevision, previous->Revision());
    }
    writer.WriteDateElement(h::Date, item.Date());
    if (!item.Branch().empty()) {
        writer.WriteTextElement(h::Branch, item.Branch());
    }
    if (item.Recursive()) {
        writer.WriteTextElement(h::Recursive, "True");
    }
    writer.WriteTextElement(h::ChangeKind, detail::FormatChangeKind(ToInt(item.ChangeKind())));
}

// Checks the root element and the layout before it builds any changeset, so a file of another kind
// or layout is refused with a message of its own. An empty list in the file gives an empty result.
template <class TChangeset, class TItem>
typename CommonAnalysisProvider<TChangeset, TItem>::ChangesetList
CommonAnalysisProvider<TChangeset, TItem>::LoadChangesets(const std::string& path) {
    namespace h = detail::history;
    AnalysedHistoryReader document = AnalysedHistoryReader::Open(path);
    if (!document.IsNext(h::Root)) {
        document.Fail("it is not an analysed-history file (its top element is not <" + std::string(h::Root) +
                      ">)");
    }
    AnalysedHistoryReader root = document.Enter(h::Root);
    const std::optional<std::string> format = root.Attribute(h::FormatAttribute);
    // A missing attribute is an empty optional, which differs from every version, so such a file
    // is refused too and reported as "(none)".
    if (format != h::FormatVersion) {
        document.Fail("its layout " + (format ? "\"" + *format + "\"" : std::string("(none)")) +
                      " is not the layout \"" + std::string(h::FormatVersion) + "\" that this version reads");
    }
    // The outer reader has moved past the root by now, so this checks that nothing follows the
    // root element.
    document.ExpectEnd();

    ChangesetList changesets;
    AnalysedHistoryReader list = root.Enter(h::Changesets);
    // The loop stops at the first element that is not a changeset, which in a file from
    // SaveChangesets is the file count read below.
    while (list.IsNext(h::Changeset)) {
        auto changeset = std::make_shared<TChangeset>();
        AnalysedHistoryReader record = list.Enter(h::Changeset);
        ReadChangeset(record, changeset);
        record.ExpectEnd();
        changesets.push_back(std::move(changeset));
    }
    // Written for readers of the file; a well-formed file is complete without checking it.
    list.ReadNumber(h::FileCount);
    list.ExpectEnd();
    ReadExtraInformation(root);
    root.ExpectEnd();
    return changesets;
}

// Takes the shared pointer rather than a plain reference because each loaded item is given the
// changeset as its effective changeset.
template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::ReadChangeset(AnalysedHistoryReader& reader,
                                                              const ChangesetPtr& changeset) {
    namespace h = detail::history;
    changeset->SetDate(reader.ReadDate(h::Date));
    changeset->SetAuthor(reader.ReadText(h::Author));
    changeset->SetComment(reader.ReadText(h::Comment));
    const std::string type = reader.ReadText(h::Type);
    // Compares with the same ToString texts that WriteChangeset uses, so the names are defined in
    // one place. A new changeset type needs a branch here, or files that contain it fail to load.
    if (type == ToString(CommonChangesetType::File)) {
        changeset->SetType(CommonChangesetType::File);
    } else if (type == ToString(CommonChangesetType::Tag)) {
        changeset->SetType(CommonChangesetType::Tag);
    } else if (type == ToString(CommonChangesetType::Branch)) {
        changeset->SetType(CommonChangesetType::Branch);
    } else {
        reader.Fail("the changeset type \"" + type + "\" is unknown");
    }
    if (std::optional<std::string> name = reader.ReadOptionalText(h::Name)) {
        changeset->SetName(std::move(*name));
    }
    AnalysedHistoryReader files = reader.Enter(h::Files);
    ItemList items;
    while (!files.AtEnd()) {
        auto item = std::make_shared<TItem>();
        AnalysedHistoryReader record = files.Enter(h::File);
        ReadItem(record, *item);
        record.ExpectEnd();
        // The loaded item belongs to this changeset for its content, but no changeset holds it yet.
        item->SetEffectiveChangeset(changeset);
        items.push_back(std::move(item));
    }
    changeset->SetFiles(std::move(items));
}

// Fills the item in the order WriteItem wrote it. Optional elements that are absent leave the
// item's field untouched, so the caller should pass a fresh item.
template <class TChangeset, class TItem>
void CommonAnalysisProvider<TChangeset, TItem>::ReadItem(AnalysedHistoryReader& reader, TItem& item) {
    namespace h = detail::history;
    item.SetName(reader.ReadText(h::Name));
    item.SetRevision(reader.ReadText(h::Revision));
    if (std::optional<std::string> previousName = reader.ReadOptionalText(h::PreviousName)) {
        auto previous = std::make_shared<TItem>();
        previous->SetName(std::move(*previousName));
        item.SetPreviousRevision(std::move(previous));
    }
    // Either element alone is enough for a previous revision: if no previous name came before, the
    // item is created here with just its revision.
    if (std::optional<std::string> previousRevision = reader.ReadOptionalText(h::PreviousRevision)) {
        if (!item.PreviousRevision()) {
            item.SetPreviousRevision(std::make_shared<TItem>());
        }
        item.PreviousRevision()->SetRevision(std::move(*previousRevision));
    }
    item.SetDate(reader.ReadDate(h::Date));
    if (std::optional<std::string> branch = reader.ReadOptionalText(h::Branch)) {
        item.SetBranch(std::move(*branch));
    }
    // WriteItem writes only "True", but "False" is accepted as well, and case does not matter. Any
    // other text is an error rather than a silent false.
    if (std::optional<std::string> recursive = reader.ReadOptionalText(h::Recursive)) {
        if (core::EqualsIgnoreCase(*recursive, "True")) {
            item.SetRecursive(true);
        } else if (!core::EqualsIgnoreCase(*recursive, "False")) {
            reader.Fail("<" + std::string(h::Recursive) + "> holds \"" + *recursive +
                        "\", which is neither True nor False");
        }
    }
    const std::string kindText = reader.ReadText(h::ChangeKind);
    const std::optional<std::int32_t> kind = detail::ParseChangeKind(kindText);
    // The dereference after this block relies on Fail not returning.
    if (!kind) {
        reader.Fail("<" + std::string(h::ChangeKind) + "> holds \"" + kindText +
                    "\", which is not a change kind in hexadecimal digits");
    }
    item.SetChangeKind(static_cast<CommonChangeKind>(*kind));
}

} // namespace vantrel::framework
