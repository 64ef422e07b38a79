/*
 * Supplies history items and changesets that a test can set up by hand. Factory functions fill in
 * name, kind and revision, a public flag decides whether an item counts as deleted, and the
 * changeset counts how often its files were sorted.
 */
#pragma once

// A minimal converter pair over the generic history model, as a converter would derive it.

#include "framework/CommonChangeset.h"
#include "framework/CommonHistoryItem.h"

#include <algorithm>
#include <memory>
#include <string>

namespace vantrel::framework::testing {

// Declared ahead because each class names the other as a template argument of its base.
class TestChangeset;

class TestItem : public CommonHistoryItem<TestItem, TestChangeset> {
public:
    static std::shared_ptr<TestItem> Make(std::string name, CommonChangeKind kind = CommonChangeKind::Edit,
                                          std::string revision = "1") {
        auto item = std::make_shared<TestItem>();
        item->SetName(std::move(name));
        item->SetChangeKind(kind);
        item->SetRevision(std::move(revision));
        return item;
    }
    static std::shared_ptr<TestItem> MakeFolder(std::string name, CommonChangeKind kind) {
        auto item = Make(std::move(name), kind);
        item->SetItemType(CommonItemType::Folder);
        return item;
    }
    // A rename from `previousName`.
    static std::shared_ptr<TestItem> MakeRename(std::string name, std::string previousName,
                                                CommonItemType type = CommonItemType::File) {
        auto item = Make(std::move(name), CommonChangeKind::Rename);
        item->SetItemType(type);
        // The old name is carried by a separate item linked as the previous revision. Its kind is
        // None, as it stands for a state and not for a change.
        item->SetPreviousRevision(Make(std::move(previousName), CommonChangeKind::None));
        return item;
    }

    bool Deleted = false;
    bool IsDeleted() const override { return Deleted; }
};

class TestChangeset : public CommonChangeset<TestChangeset, TestItem> {
public:
    // Lets a test tell whether the files were sorted again or an earlier result was reused.
    int SortCount = 0;

protected:
    void SortFiles() override {
        ++SortCount;
        auto& files = Files();
        // Stable, so items that compare equal keep the order in which they were added.
        std::stable_sort(files.begin(), files.end(), HistoryItemSecondaryComparer::Instance);
    }
};

inline std::shared_ptr<TestChangeset> MakeChangeset() {
    return std::make_shared<TestChangeset>();
}

} // namespace vantrel::framework::testing
