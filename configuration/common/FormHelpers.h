#pragma once

class QLineEdit;
class QWidget;

namespace vantrel::configuration {

class FormHelpers {
public:
    FormHelpers() = delete;

    // Places the child so that its centre lies over the owner's: the owner's position plus half the
    // difference of their sizes (whole-number division).
    static void CenterOver(QWidget* owner, QWidget* child);

    // Lets the user choose a folder (a non-native dialog that starts at the box's text) and puts it
    // into the box; marks the open file modified when the text changed. Cancel changes nothing.
    static void BrowseFolderInto(QLineEdit* textBox);
};

} // namespace vantrel::configuration
