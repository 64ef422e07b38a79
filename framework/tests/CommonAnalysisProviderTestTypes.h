/*
 * Supplies an item type, a changeset type and a store over them, so that tests can drive the
 * shared analysis provider without a real converter. For each item the store lets the base class
 * write or read first and then handles its own fields, and one switch governs both directions, so
 * a file has to be read with the setting it was written with. Labels go out from one list and come
 * back into another, which lets a test compare the two. The free functions build the items and
 * one-item changesets that go through the store.
 */
#pragma once

// A converter-shaped pair over the history model and a store over it that, like the StarTeam and
// CVS stores, adds its own item fields and whole-file data to the analysed-history file.

#include "framework/CommonAnalysisProvider.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::framework::testing {

// Declared ahead because each of the two types names the other as a template argument of its base.
class StoreChangeset;

class StoreItem : public CommonHistoryItem<StoreItem, StoreChangeset> {
public:
    int ItemId = -1;
    bool Deleted = false;
    bool IsDeleted() const override { return Deleted; }
};

class StoreChangeset : public CommonChangeset<StoreChangeset, StoreItem> {
protected:
    void SortFiles() override {
        auto& files = Files();
        // The sort is stable, so items that the comparer ranks as equal keep the order in which
        // they were added.
        std::stable_sort(files.begin(), files.end(), HistoryItemSecondaryComparer::Instance);
    }
};

using StoreItemPtr = std::shared_ptr<StoreItem>;
using StoreChangesetPtr = std::shared_ptr<StoreChangeset>;

class TestStore : public CommonAnalysisProvider<StoreChangeset, StoreItem> {
public:
    // Converter fields: written after the base's, as a converter's WriteItem does.
    bool WriteConverterFields = false;
    std::vector<std::string> ExtraLabels; // whole-file data
    // ReadExtraInformation appends here and does not clear first, so a second read through the
    // same store adds to the labels of the first.
    std::vector<std::string> ReadLabels;
    // While this is empty, ShouldCloseOutChangeset answers false without calling it.
    std::function<bool(const StoreChangeset&, const core::DateTime&)> CloseOut;
    std::vector<std::string> Cloaked;
    int FailAtItem = -1; // WriteItem throws at this item, as a converter's hook might

    bool IsItemCloaked(const StoreItem& item) const override {
        // Names are compared exactly, including case.
        return std::find(Cloaked.begin(), Cloaked.end(), item.Name()) != Cloaked.end();
    }

    using CommonAnalysisProvider::IsSameItem;

protected:
    bool ShouldCloseOutChangeset(const StoreChangeset& open, const core::DateTime& date) override {
        return CloseOut && CloseOut(open, date);
    }

    void WriteItem(AnalysedHistoryWriter& writer, const StoreItem& item) override {
        // The counter moves only while FailAtItem is set, and it runs on across files. With
        // FailAtItem = 2 the first two items are written, the third throws before any of it is
        // written, and later items pass again.
        if (FailAtItem >= 0 && m_written++ == FailAtItem) {
            throw std::runtime_error("the converter cannot write this item");
        }
        CommonAnalysisProvider::WriteItem(writer, item);
        if (WriteConverterFields) {
            writer.WriteNumberElement("itemId", item.ItemId);
            writer.WriteNumberElement("itemType", static_cast<int>(item.ItemType()));
        }
    }
    void ReadItem(AnalysedHistoryReader& reader, StoreItem& item) override {
        CommonAnalysisProvider::ReadItem(reader, item);
        if (WriteConverterFields) {
            item.ItemId = static_cast<int>(reader.ReadNumber("itemId"));
            item.SetItemType(static_cast<CommonItemType>(reader.ReadNumber("itemType")));
        }
    }
    void WriteExtraInformation(AnalysedHistoryWriter& writer) override {
        // Without labels no element is written at all, which is why the reading side first asks
        // whether one is next.
        if (ExtraLabels.empty()) {
            return;
        }
        writer.StartElement("labels");
        for (const std::string& label : ExtraLabels) {
            writer.StartElement("label");
            writer.WriteTextElement("name", label);
            writer.EndElement();
        }
        writer.EndElement();
    }
    void ReadExtraInformation(AnalysedHistoryReader& reader) override {
        if (!reader.IsNext("labels")) {
            return;
        }
        AnalysedHistoryReader labels = reader.Enter("labels");
        while (!labels.AtEnd()) {
            AnalysedHistoryReader label = labels.Enter("label");
            ReadLabels.push_back(label.ReadText("name"));
            label.ExpectEnd();
        }
    }

private:
    int m_written = 0;
};

inline core::DateTime At(int hour, int minute = 0, int second = 0, int millisecond = 0) {
    return core::DateTime::FromUtcParts(2024, 3, 10, hour, minute, second, millisecond);
}

struct ItemSpec {
    std::string Name;
    CommonChangeKind Kind = CommonChangeKind::Edit;
    std::string Branch = "main";
    CommonItemType Type = CommonItemType::File;
    std::string PreviousName = {}; // a rename from here when set
};

inline StoreItemPtr MakeItem(const ItemSpec& spec, const core::DateTime& date, std::string revision = "1") {
    auto item = std::make_shared<StoreItem>();
    item->SetName(spec.Name);
    item->SetChangeKind(spec.Kind);
    item->SetBranch(spec.Branch);
    item->SetItemType(spec.Type);
    item->SetDate(date);
    item->SetRevision(std::move(revision));
    if (!spec.PreviousName.empty()) {
        // The previous revision carries a name only; its other fields keep their defaults.
        auto previous = std::make_shared<StoreItem>();
        previous->SetName(spec.PreviousName);
        item->SetPreviousRevision(previous);
    }
    return item;
}

// A one-item changeset, as the StarTeam and CVS converters build them before consolidation.
inline StoreChangesetPtr MakeOneItemChangeset(const ItemSpec& spec, const core::DateTime& date,
                                              std::string author = "ann", std::string comment = "fix") {
    auto changeset = std::make_shared<StoreChangeset>();
    changeset->SetAuthor(std::move(author));
    changeset->SetComment(std::move(comment));
    auto item = MakeItem(spec, date);
    item->SetChangeset(changeset);
    changeset->Files().push_back(item);
    // The changeset is given no date directly, so this runs last, once the dated item is in the
    // list.
    TestStore::UpdateChangesetDates(*changeset);
    return changeset;
}

inline std::vector<std::string> NamesOf(const StoreChangeset& changeset) {
    std::vector<std::string> names;
    for (const auto& item : changeset.ReadOnlyFiles()) {
        names.push_back(item->Name());
    }
    return names;
}

} // namespace vantrel::framework::testing
