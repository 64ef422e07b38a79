#pragma once

#include "platform/core/UserPrompt.h"

#include <QDialog>

class QTableWidget;

namespace vantrel::configuration::detail {

// Shows a review table; only the columns the review marks editable can be changed, true/false
// columns as check boxes. OK writes the cells back into the review.
class ReviewDialog : public QDialog {
    Q_OBJECT
public:
    ReviewDialog(QWidget* parent, const core::ListReview& review);

    void WriteBack(core::ListReview& review) const;
    QTableWidget* Table() const { return m_table; }

    // Modal; true (and the review's rows updated) on OK.
    static bool Review(QWidget* parent, core::ListReview& review);

private:
    QTableWidget* m_table;
    std::vector<core::ReviewColumnKind> m_kinds;
};

} // namespace vantrel::configuration::detail
