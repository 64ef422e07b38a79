/*
 * Runs a label query and shows the distinct names in a list widget, with their number in a status
 * label, for windows in which the user picks labels.
 */
#include "support/LabelNameList.h"

#include "support/FormControls.h"
#include "support/QtSafeVersionControlServer.h"

#include "platform/core/Text.h"

#include <QLabel>
#include <QListWidget>

#include <set>
#include <vector>

namespace vantrel::support {

using namespace form;

bool LabelNameList::Fill(tfs::VersionControlServer& server, const std::string& pattern,
                         const std::string& scope, QListWidget& names, QLabel& status, const char* title) {
    std::vector<tfs::VersionControlLabel> labels;
    try {
        labels = server.QueryLabels(pattern, scope, "", false);
    } catch (const std::exception& failure) {
        // Emptied on failure too, so no name from an earlier search can still be selected; the
        // status text stays as it was.
        names.clear();
        ShowMessage(title, Format(SearchFailedMessage, {pattern, failure.what()}), core::PromptLevel::Error);
        return false;
    }
    names.clear();
    // A label comes back once per scope.
    std::set<std::string> seen;
    // Names that differ only in case share one row, in the spelling met first.
    for (const auto& label : labels) {
        if (seen.insert(core::ToLowerAscii(label.Name)).second) {
            names.addItem(Q(label.Name));
        }
    }
    status.setText(QString("%1 labels found.").arg(names.count()));
    return true;
}

} // namespace vantrel::support
