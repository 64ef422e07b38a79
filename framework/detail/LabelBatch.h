#pragma once

#include "platform/tfs/Label.h"

#include <map>
#include <string>
#include <vector>

namespace vantrel::framework::detail {

// The label a batch's Label actions create: one per (name, owner, comment).
struct LabelKey {
    std::string Name;
    std::string Scope; // the folder the label belongs to; empty = the server's choice
    std::string Owner; // empty = none (the server keeps the existing owner)
    std::string Comment;
};

// By name, then scope, then owner (none first), then comment; names, scopes and owners ignore
// case, as the server treats them. A name in two scopes is two labels.
struct LabelKeyLess {
    bool operator()(const LabelKey& a, const LabelKey& b) const;
};

// Label names ignoring case.
struct LabelNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// One Label or DeleteLabel action of a batch, as the reconciliation walks them.
struct LabelAction {
    bool Unlabel = false;
    std::string Path;
};

// The label work collected while one batch is pended and carried out after it is flushed.
struct LabelBatch {
    std::map<LabelKey, std::vector<tfs::LabelItemSpec>, LabelKeyLess> Labels;
    std::map<std::string, std::vector<tfs::ItemSpec>, LabelNameLess> Unlabels;
    // The Label and DeleteLabel actions of each label name, in the order they were pended.
    std::map<std::string, std::vector<LabelAction>, LabelNameLess> Actions;

    bool Empty() const { return Labels.empty() && Unlabels.empty() && Actions.empty(); }
    void Clear() {
        Labels.clear();
        Unlabels.clear();
        Actions.clear();
    }
};

// Two specs of one item (paths ignoring case) whose versions are both changesets keep only the
// one given last: the label ends where the source left it. Others stay in their order.
std::vector<tfs::LabelItemSpec> KeepLastSpecPerItem(const std::vector<tfs::LabelItemSpec>& specs);

} // namespace vantrel::framework::detail
