/*
 * Edits the folder mappings of one session in a list whose row i shows Mappings[i]; the handlers
 * change vector and row together, because selection is turned into a vector index. LoadPage parses
 * the mapping elements and, when the branch column is shown, splits the stored source at its
 * colon. Add, Edit, Delete and the cloak toggle change the vector and mark the page modified.
 * SavePage shows what CheckMappings finds as warnings, then rewrites the elements with branch and
 * source joined again.
 */
#include "configuration/common/FolderMappingsPage.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ControlLayout.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/MappingDialogs.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/common/detail/ToolkitSignal.h"

#include "framework/CommonVersionControlSession.h"
#include "platform/core/Text.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <set>

namespace vantrel::configuration {

using framework::CommonVersionControlSession;

namespace {

// Splits a path at slashes and drops empty pieces, so leading, doubled and trailing slashes do not
// count: "a//b/" gives "a" and "b".
std::vector<std::string> Pieces(const std::string& path) {
    std::vector<std::string> pieces;
    for (auto& piece : core::Split(path, '/')) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

// The empty test comes first because back() on an empty string is undefined.
bool EndsWith(const std::string& text, char c) {
    return !text.empty() && text.back() == c;
}

void Show(const std::string& text) {
    detail::ShowMessage(QApplication::activeWindow(), {}, text, core::PromptLevel::Warning);
}

} // namespace

// showBranch decides more than a column: it also selects the dialog in RunDialog and whether
// LoadPage splits a source at its colon. The source browser may be null, in which case
// CheckMappings skips the tests that depend on it.
FolderMappingsPage::FolderMappingsPage(std::shared_ptr<RepositoryBrowser> source,
                                       std::shared_ptr<RepositoryBrowser> destination, bool showBranch,
                                       std::string branchTitle, bool showLineEndings)
    : m_sourceBrowser(std::move(source)), m_destinationBrowser(std::move(destination)),
      m_showBranch(showBranch), m_branchTitle(std::move(branchTitle)), m_showLineEndings(showLineEndings) {
    setObjectName("FolderMappingsPage");
    setWindowTitle(tr("Folder Mappings"));
    resize(700, 320);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("Mappings");
    m_list->setRootIsDecorated(false);
    // SelectedRow relies on at most one row being selected.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setGeometry(8, 8, 580, 304);
    QStringList headers;
    if (m_showBranch) {
        headers << QString::fromStdString(m_branchTitle);
    }
    headers << tr("Source") << tr("Destination") << tr("Cloak");
    if (m_showLineEndings) {
        headers << tr("Line endings");
    }
    m_list->setHeaderLabels(headers);
    // The column order must match the headers above and SetRow: with both optional columns it is
    // branch 0, source 1, destination 2, cloak 3, line endings 4; without the branch, source
    // starts at 0.
    int column = 0;
    if (m_showBranch) {
        m_list->setColumnWidth(column++, 100);
    }
    m_list->setColumnWidth(column++, 300);
    m_list->setColumnWidth(column++, 300);
    m_list->setColumnWidth(column++, 60);
    if (m_showLineEndings) {
        m_list->setColumnWidth(column, 100);
    }
    m_add = new QPushButton(tr("Add..."), this);
    m_add->setObjectName("Add");
    m_add->setGeometry(600, 8, 92, 28);
    m_delete = new QPushButton(tr("Delete"), this);
    m_delete->setObjectName("Delete");
    m_delete->setGeometry(600, 44, 92, 28);
    m_edit = new QPushButton(tr("Edit..."), this);
    m_edit->setObjectName("Edit");
    m_edit->setGeometry(600, 80, 92, 28);
    m_extra = new QPushButton(tr("Branches..."), this);
    m_extra->setObjectName("Extra");
    m_extra->setGeometry(600, 116, 92, 28);
    // Stays hidden until SetExtraForm supplies a form.
    m_extra->hide();
    m_extra->setEnabled(false);
    setMinimumSize(size());
    auto* layout = new GridLayout(this, 4, 8);
    layout->AddRow({m_list});
    layout->AddColumn({m_add, m_delete, m_edit, m_extra});
    layout->Arrange();

    // Lets eventFilter see the list's keys before the list handles them itself.
    m_list->installEventFilter(this);
    connect(m_add, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Add(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Delete(); }); });
    connect(m_edit, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Edit(); }); });
    connect(m_extra, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { ShowExtraForm(); }); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this] { detail::GuardSlot(this, [this] { Edit(); }); });
}

// The button is visible and enabled exactly while a form is set; passing null takes it away again.
void FolderMappingsPage::SetExtraForm(QDialog* form) {
    m_extraForm = form;
    m_extra->setVisible(form != nullptr);
    m_extra->setEnabled(form != nullptr);
}

// Gives the list its keyboard commands: Return or keypad Enter edits, Delete removes, Space
// toggles the cloak. Returning true consumes the key, so the tree does not also apply its own
// meaning to it; other keys go on to the base class.
bool FolderMappingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            detail::GuardSlot(this, [this] { Edit(); });
            return true;
        }
        if (key == Qt::Key_Delete) {
            detail::GuardSlot(this, [this] { Delete(); });
            return true;
        }
        if (key == Qt::Key_Space) {
            detail::GuardSlot(this, [this] { ToggleCloak(); });
            return true;
        }
    }
    return ConfigurationPage::eventFilter(watched, event);
}

// Rewrites the texts of an existing row. The item must already be in the list, and the column
// counter follows the optional columns just as the constructor does.
void FolderMappingsPage::SetRow(int row, const FolderMapping& mapping) {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    int column = 0;
    if (m_showBranch) {
        item->setText(column++, QString::fromStdString(mapping.Branch));
    }
    item->setText(column++, QString::fromStdString(mapping.Source));
    item->setText(column++, QString::fromStdString(mapping.Destination));
    item->setText(column++, mapping.Cloak ? "True" : "False");
    if (m_showLineEndings) {
        item->setText(column, LineEndingsName(mapping.LineEndings));
    }
}

void FolderMappingsPage::RebuildRows() {
    m_list->clear();
    for (std::size_t i = 0; i < Mappings.size(); ++i) {
        // Added empty first, because SetRow finds the item by its row number. The list owns it
        // from here.
        m_list->addTopLevelItem(new QTreeWidgetItem);
        SetRow(static_cast<int>(i), Mappings[i]);
    }
}

// Gives the index of the selected row, which is also its index in Mappings, or -1 without a
// selection.
int FolderMappingsPage::SelectedRow() const {
    const auto selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

// Replaces the current mappings with those of the session. A missing container gives a null
// pugixml node, which has no children, so the list simply ends up empty.
void FolderMappingsPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    Mappings.clear();
    const pugi::xml_node container =
        ConverterConfiguration::FindSession(document, sessionId).child("Mappings");
    for (const pugi::xml_node element : container.children(MappingElement)) {
        FolderMapping mapping;
        std::string endings;
        std::string eolStyle;
        for (const pugi::xml_attribute attribute : element.attributes()) {
            const std::string name = attribute.name();
            if (name == SourceAttribute) {
                mapping.Source = attribute.value();
            } else if (name == TargetAttribute) {
                mapping.Destination = attribute.value();
            } else if (name == CloakAttribute) {
                // Case and surrounding spaces are ignored, so " True " cloaks; an absent attribute
                // or another value such as "1" does not.
                mapping.Cloak = core::ToLowerAscii(core::Trim(attribute.value())) == "true";
            } else if (name == LineEndingsAttribute) {
                endings = attribute.value();
            } else if (name == EolStyleAttribute) {
                eolStyle = attribute.value();
            } else {
                // Kept in document order so that SavePage can write them back after the known
                // ones.
                mapping.OtherAttributes.emplace_back(name, attribute.value());
            }
        }
        // LineEndingsAttribute wins and EolStyleAttribute is used only when the first is absent or
        // empty. An unknown value becomes Default. Saving writes LineEndingsAttribute alone,
        // whichever of the two was read.
        const std::string lineEndings = core::ToLowerAscii(core::Trim(endings.empty() ? eolStyle : endings));
        mapping.LineEndings = lineEndings == WindowsText ? LineEndingsType::Windows
                              : lineEndings == UnixText  ? LineEndingsType::Unix
                                                         : LineEndingsType::Default;
        if (m_showBranch) {
            // Cuts at the first colon: "main:/src" becomes branch "main" and source "/src", and a
            // source without a colon leaves the branch empty. When no branch column is shown the
            // text stays whole in Source, so nothing is hidden from the user.
            if (const auto colon = mapping.Source.find(':'); colon != std::string::npos) {
                mapping.Branch = mapping.Source.substr(0, colon);
                mapping.Source = mapping.Source.substr(colon + 1);
            }
        }
        Mappings.push_back(std::move(mapping));
    }
    RebuildRows();
}

// Collects warnings without changing anything; an empty result means no test found something to
// report. One pass tests each mapping alone and gathers projects, branches and destinations, and
// the passes after it compare mappings with each other.
std::vector<std::string> FolderMappingsPage::CheckMappings() const {
    std::vector<std::string> messages;
    auto say = [&](const char* pattern, std::initializer_list<std::string> values) {
        messages.push_back(ResourceStrings::Format(pattern, values));
    };
    if (Mappings.empty()) {
        messages.emplace_back(NoMappingsMessage);
    }
    const std::string tfsRoot(CommonVersionControlSession::TfsRootText);
    // The root text without its last character, in the form Pieces yields, so it can be compared
    // with a destination's first piece.
    const std::string rootSegment = tfsRoot.substr(0, tfsRoot.size() - 1);
    const std::string sourceRoot(CommonVersionControlSession::SourceRootText);
    const std::string templateKey(CommonVersionControlSession::BranchTemplateKey);
    const std::string rootPath = m_sourceBrowser ? m_sourceBrowser->RootPath() : std::string();
    std::vector<std::string> projects;
    std::vector<std::string> branches;
    std::vector<std::string> branchDestinations;
    std::vector<std::string> mainDestinations;
    bool anyPattern = false;
    bool anyMain = false;
    for (const FolderMapping& mapping : Mappings) {
        const std::string& source = mapping.Source;
        const std::string& destination = mapping.Destination;
        const auto pieces = Pieces(destination);
        // The chain stops at the first match, so a destination gets at most one of these two
        // messages and its project counts only if it passes both. The size test also guarantees
        // that pieces[0] and pieces[1] exist below.
        if (destination == tfsRoot || destination.size() <= 2 || pieces.size() < 2) {
            say(NotInProjectMessage, {source, destination});
        } else if (pieces[0] != rootSegment) {
            say(NotUnderRootMessage, {source, destination});
        } else if (std::find(projects.begin(), projects.end(), pieces[1]) == projects.end()) {
            projects.push_back(pieces[1]);
        }
        // A trailing slash or backslash marks the source as a folder, so "/src/" mapped to a
        // destination without a final slash is reported. The two root texts are exempt.
        if ((EndsWith(source, '/') || EndsWith(source, '\\')) && !EndsWith(destination, '/') &&
            source != sourceRoot && source != tfsRoot) {
            say(FolderToFileMessage, {source, destination});
        }
        // An empty root path, as when there is no source browser, turns this test off.
        if (!rootPath.empty() && !core::StartsWith(source, rootPath)) {
            say(OutsideRootMessage, {rootPath, source, destination});
        }
        // The framework splits a source at its only colon; with two it takes the text whole.
        const std::string stored = mapping.StoredSource();
        // Counted on the joined form because loading may have moved one colon out of Source:
        // "a:b:c" is held as "a" and "b:c", where Source alone shows only one.
        if (std::count(stored.begin(), stored.end(), ':') > 1) {
            say(TwoColonsMessage, {stored});
        }
        if (std::find(branches.begin(), branches.end(), mapping.Branch) == branches.end()) {
            branches.push_back(mapping.Branch);
        }
        // Sorts destinations into branch and main ones. A branch holding the template key is a
        // pattern; another non-empty branch counts as a branch unless the browser calls it the
        // root view; the rest, including an empty branch, is main.
        if (mapping.Branch.find(templateKey) != std::string::npos) {
            anyPattern = true;
            branchDestinations.push_back(destination);
        } else if (!mapping.Branch.empty() &&
                   !(m_sourceBrowser && m_sourceBrowser->IsRootView(mapping.Branch))) {
            branchDestinations.push_back(destination);
        } else {
            anyMain = true;
            // The final slash keeps the containment test below on a folder boundary: main
            // "$/P/Main" becomes "$/P/Main/", which is found in "$/P/Main/Dev" but not in
            // "$/P/MainOld".
            mainDestinations.push_back(EndsWith(destination, '/') ? destination : destination + "/");
        }
    }
    if (anyPattern && !anyMain) {
        messages.emplace_back(PatternWithoutMainMessage);
    }
    if (projects.size() > 1) {
        std::string joined;
        for (const auto& project : projects) {
            joined += (joined.empty() ? "" : ", ") + project;
        }
        say(SeveralProjectsMessage, {joined});
    }
    for (const auto& branchDestination : branchDestinations) {
        for (const auto& mainDestination : mainDestinations) {
            // Both sides are lowered, so paths that differ only in case still count as one inside
            // the other.
            if (core::ToLowerAscii(branchDestination).find(core::ToLowerAscii(mainDestination)) !=
                std::string::npos) {
                say(BranchInMainMessage, {mainDestination, branchDestination});
            }
        }
    }
    // The duplicate destination test is optional: it runs only with settings present that ask for
    // it.
    const bool duplicateDestinations = m_settings && m_settings->DuplicateDestinationPathWarning();
    // Duplicates are looked for within one branch at a time, since the same source may appear
    // under different branches.
    for (const auto& branch : branches) {
        std::vector<const FolderMapping*> seen;
        for (const FolderMapping& mapping : Mappings) {
            if (mapping.Branch != branch) {
                continue;
            }
            // Compares with earlier mappings only and stops at the first match, so a pair is
            // reported once: three equal sources give two messages, both naming the first
            // mapping's destination.
            for (const FolderMapping* earlier : seen) {
                if (earlier->Source == mapping.Source) {
                    say(DuplicateSourceMessage, {mapping.Source, mapping.Destination, earlier->Destination});
                    break;
                }
            }
            if (duplicateDestinations) {
                for (const FolderMapping* earlier : seen) {
                    if (earlier->Destination == mapping.Destination) {
                        say(DuplicateDestinationMessage,
                            {mapping.Destination, mapping.Source, earlier->Source});
                        break;
                    }
                }
            }
            // Added after the tests so that a mapping is not compared with itself. The pointers
            // stay valid because Mappings does not change here.
            seen.push_back(&mapping);
        }
    }
    return messages;
}

// The warnings do not stop the save: each is shown, then the mappings are written as they are.
// Without a Mappings container in the session nothing is written.
void FolderMappingsPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    for (const std::string& message : CheckMappings()) {
        Show(message);
    }
    pugi::xml_node container = ConverterConfiguration::FindSession(document, sessionId).child("Mappings");
    if (!container) {
        return;
    }
    // Only the mapping elements are rewritten; whatever else the container holds stays.
    for (pugi::xml_node element = container.child(MappingElement); element;) {
        // The next element is fetched before the removal, because remove_child destroys the node
        // it would be reached from.
        const pugi::xml_node next = element.next_sibling(MappingElement);
        container.remove_child(element);
        element = next;
    }
    for (const FolderMapping& mapping : Mappings) {
        pugi::xml_node element = container.append_child(MappingElement);
        element.append_attribute(SourceAttribute).set_value(mapping.StoredSource().c_str());
        element.append_attribute(TargetAttribute).set_value(mapping.Destination.c_str());
        element.append_attribute(CloakAttribute).set_value(mapping.Cloak ? "true" : "false");
        // Default is expressed by leaving the attribute out, which LoadPage reads back as Default.
        if (mapping.LineEndings != LineEndingsType::Default) {
            element.append_attribute(LineEndingsAttribute)
                .set_value(mapping.LineEndings == LineEndingsType::Windows ? WindowsText : UnixText);
        }
        for (const auto& [name, value] : mapping.OtherAttributes) {
            element.append_attribute(name.c_str()).set_value(value.c_str());
        }
    }
}

// Lets the user edit the mapping in a modal dialog and returns whether it was accepted. The
// caller's mapping is assigned only then, so a cancelled dialog leaves it as it was.
bool FolderMappingsPage::RunDialog(FolderMapping& mapping) {
    std::unique_ptr<PathPairDialog> dialog;
    if (m_showBranch) {
        auto branchDialog = std::make_unique<FolderMappingDialog>(m_sourceBrowser, m_destinationBrowser,
                                                                  m_branchTitle, m_showLineEndings, this);
        // Called through the derived type, before the pointer is narrowed to PathPairDialog, so
        // that FolderMappingDialog's own version runs.
        branchDialog->SetMapping(mapping);
        dialog = std::move(branchDialog);
    } else {
        dialog = std::make_unique<PathPairDialog>(m_sourceBrowser, m_destinationBrowser, this);
        dialog->SetMapping(mapping);
    }
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, dialog.get());
    }
    if (dialog->exec() != QDialog::Accepted) {
        return false;
    }
    // The cast holds because the same flag chose the dialog type above.
    FolderMapping edited =
        m_showBranch ? static_cast<FolderMappingDialog*>(dialog.get())->Mapping() : dialog->Mapping();
    // The plain path dialog is used without a branch, so Branch and LineEndings are carried over
    // from the input instead of being lost on acceptance.
    if (!m_showBranch) {
        edited.Branch = mapping.Branch;
        edited.LineEndings = mapping.LineEndings;
    }
    edited.OtherAttributes = mapping.OtherAttributes;
    mapping = std::move(edited);
    return true;
}

// Appends to both the vector and the list, which gives the new mapping the same index in each,
// then selects it so that the next command applies to it.
void FolderMappingsPage::Add() {
    FolderMapping mapping;
    if (!RunDialog(mapping)) {
        return;
    }
    Mappings.push_back(mapping);
    m_list->addTopLevelItem(new QTreeWidgetItem);
    const int row = static_cast<int>(Mappings.size()) - 1;
    SetRow(row, mapping);
    m_list->clearSelection();
    m_list->setCurrentItem(m_list->topLevelItem(row));
    m_list->topLevelItem(row)->setSelected(true);
    MarkModified();
}

// Works on a copy, so cancelling or accepting without a changed field leaves the row alone and the
// page unmodified. With nothing selected it tells the user, where Delete and ToggleCloak just
// return.
void FolderMappingsPage::Edit() {
    const int row = SelectedRow();
    if (row < 0) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), SelectOneMessage,
                            core::PromptLevel::Information);
        return;
    }
    FolderMapping mapping = Mappings[static_cast<std::size_t>(row)];
    if (!RunDialog(mapping) || mapping.SameFields(Mappings[static_cast<std::size_t>(row)])) {
        return;
    }
    Mappings[static_cast<std::size_t>(row)] = mapping;
    SetRow(row, mapping);
    MarkModified();
}

// Removes the selected mapping and moves the selection to a neighbour, so that repeated Delete
// presses keep working.
void FolderMappingsPage::Delete() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    Mappings.erase(Mappings.begin() + row);
    // takeTopLevelItem detaches the item and hands over ownership, so it has to be deleted here.
    delete m_list->takeTopLevelItem(row);
    MarkModified();
    if (Mappings.empty()) {
        return;
    }
    // The row that moved up takes the selection, or the new last one: of three rows, deleting row
    // 0 selects 0 again, deleting row 2 selects min(2, 1) = 1.
    const int next = std::min(row, static_cast<int>(Mappings.size()) - 1);
    m_list->clearSelection();
    m_list->setCurrentItem(m_list->topLevelItem(next));
    m_list->topLevelItem(next)->setSelected(true);
}

void FolderMappingsPage::ToggleCloak() {
    const int row = SelectedRow();
    if (row < 0) {
        return;
    }
    // A reference, so the flip lands in Mappings itself before the row is redrawn from it.
    FolderMapping& mapping = Mappings[static_cast<std::size_t>(row)];
    mapping.Cloak = !mapping.Cloak;
    SetRow(row, mapping);
    MarkModified();
}

void FolderMappingsPage::ShowExtraForm() {
    if (!m_extraForm) {
        return;
    }
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, m_extraForm);
    }
    if (m_extraForm->exec() == QDialog::Accepted) {
        // An accepted form is not tied to one row, so the whole list is rebuilt from Mappings,
        // which also clears the selection. Acceptance alone marks the page modified; nothing is
        // compared.
        RebuildRows();
        MarkModified();
    }
}

} // namespace vantrel::configuration
