/*
 * Shows a list of rows in a table for the user to check and edit, then copies the result back into
 * the same review object. The constructor settles one kind per column, and that kind decides both
 * how a cell is shown and how WriteBack reads it. Review ties the steps together and calls
 * WriteBack only after OK, so canceling leaves the caller's data unchanged.
 */
#include "configuration/common/detail/ReviewDialog.h"

#include "platform/core/Text.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel::configuration::detail {

ReviewDialog::ReviewDialog(QWidget* parent, const core::ListReview& review) : QDialog(parent) {
    setObjectName("ReviewDialog");
    setWindowTitle(QString::fromStdString(review.Title));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(QString::fromStdString(review.Message), this);
    message->setWordWrap(true);
    layout->addWidget(message);

    const int columns = static_cast<int>(review.Columns.size());
    // Ends up with exactly one kind per column. Columns without a given kind stay editable and
    // surplus kinds are ignored: three columns with only ReadOnly given become ReadOnly, Editable,
    // Editable.
    m_kinds.resize(review.Columns.size(), core::ReviewColumnKind::Editable);
    for (std::size_t c = 0; c < review.ColumnKinds.size() && c < m_kinds.size(); ++c) {
        m_kinds[c] = review.ColumnKinds[c];
    }
    m_table = new QTableWidget(static_cast<int>(review.Rows.size()), columns, this);
    QStringList headers;
    for (const auto& column : review.Columns) {
        headers << QString::fromStdString(column);
    }
    m_table->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const auto& row = review.Rows[r];
        for (int c = 0; c < columns; ++c) {
            // A row shorter than the header is filled up with empty cells; cells beyond the last
            // column are not shown.
            const std::string text = c < static_cast<int>(row.size()) ? row[c] : std::string();
            auto* item = new QTableWidgetItem;
            switch (m_kinds[c]) {
            case core::ReviewColumnKind::Editable:
                item->setText(QString::fromStdString(text));
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
                break;
            case core::ReviewColumnKind::ReadOnly:
                item->setText(QString::fromStdString(text));
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                break;
            case core::ReviewColumnKind::TrueFalse:
                // Not text-editable: the check box is the cell's only input, and the original text
                // is not displayed.
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                // " TRUE " counts as checked; any other text, including an empty one, starts
                // unchecked.
                item->setCheckState(core::EqualsIgnoreCase(core::Trim(text), "true") ? Qt::Checked
                                                                                     : Qt::Unchecked);
                break;
            }
            // The table takes ownership of the item. Every cell gets one, which is why WriteBack
            // can use item() without a null check.
            m_table->setItem(r, c, item);
        }
    }
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(640, 420);
}

void ReviewDialog::WriteBack(core::ListReview& review) const {
    // Table row r stands for review row r, so the review must keep the row order it had when the
    // dialog was built.
    for (int r = 0; r < m_table->rowCount() && r < static_cast<int>(review.Rows.size()); ++r) {
        auto& row = review.Rows[r];
        // Only ever grows the row: with three columns, a row of one cell becomes three, while a
        // row of five keeps its two undisplayed cells.
        row.resize(std::max(row.size(), m_kinds.size()));
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const QTableWidgetItem* item = m_table->item(r, c);
            switch (m_kinds[c]) {
            case core::ReviewColumnKind::Editable:
                row[c] = item->text().toStdString();
                break;
            // The original text stays as it was.
            case core::ReviewColumnKind::ReadOnly:
                break;
            case core::ReviewColumnKind::TrueFalse:
                // Written in this one spelling whatever the source text was, so "true" comes back
                // as "True".
                row[c] = item->checkState() == Qt::Checked ? "True" : "False";
                break;
            }
        }
    }
}

bool ReviewDialog::Review(QWidget* parent, core::ListReview& review) {
    ReviewDialog dialog(parent, review);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    dialog.WriteBack(review);
    return true;
}

} // namespace vantrel::configuration::detail
