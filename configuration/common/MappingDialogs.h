/*
 * Lets a user edit one folder mapping, either as a plain source and destination pair or with a
 * branch and line endings as well. The second dialog derives from the first and shares its boxes,
 * browse buttons and trees. A caller hands a mapping in through SetMapping and takes the edited
 * one back through Mapping. Repositories are reached through shared browsers, one for each end of
 * the mapping.
 */
#pragma once

#include "configuration/common/FolderMapping.h"
#include "configuration/common/RepositoryBrowser.h"

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel::configuration {

class BackgroundWorker;
class RepositoryBrowserDialog;
class RepositoryTreeDialog;

// Edits one mapping without a branch: source, destination, cloak; each end browsable.
class PathPairDialog : public QDialog {
    Q_OBJECT
public:
    PathPairDialog(std::shared_ptr<RepositoryBrowser> source, std::shared_ptr<RepositoryBrowser> destination,
                   QWidget* parent = nullptr);

    // Not virtual, and neither is Mapping: the static type of the pointer or reference decides
    // which version runs.
    void SetMapping(const FolderMapping& mapping);
    FolderMapping Mapping() const;

    QLineEdit* SourceBox() const { return m_source; }
    QLineEdit* DestinationBox() const { return m_destination; }
    QCheckBox* CloakBox() const { return m_cloak; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* BrowseSourceButton() const { return m_browseSource; }
    QPushButton* BrowseDestinationButton() const { return m_browseDestination; }
    RepositoryTreeDialog* DestinationTree() const { return m_destinationTree; }

protected:
    // Takes the tree and the box as a pair, so one routine can serve either end of the mapping.
    void Browse(RepositoryTreeDialog* tree, QLineEdit* box);

    // None of these pointers has a default value, so the constructor has to set each one before an
    // accessor hands it out.
    QLineEdit* m_source;
    QLineEdit* m_destination;
    QCheckBox* m_cloak;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_browseSource;
    QPushButton* m_browseDestination;
    RepositoryTreeDialog* m_sourceTree;
    RepositoryTreeDialog* m_destinationTree;
};

// Edits one mapping with a branch: branch (browsable when the source has a second level),
// source, destination, cloak and, when shown, line endings. OK checks the branch template.
class FolderMappingDialog : public PathPairDialog {
    Q_OBJECT
public:
    FolderMappingDialog(std::shared_ptr<RepositoryBrowser> source,
                        std::shared_ptr<RepositoryBrowser> destination, const std::string& branchTitle,
                        bool showLineEndings, QWidget* parent = nullptr);

    // Hides the base version instead of overriding it. Called through a PathPairDialog pointer,
    // the base version runs and knows nothing of the branch or the line endings.
    void SetMapping(const FolderMapping& mapping);
    FolderMapping Mapping() const;

    QLineEdit* BranchBox() const { return m_branch; }
    QComboBox* LineEndingsChooser() const { return m_lineEndings; }
    QPushButton* BrowseBranchButton() const { return m_browseBranch; }
    RepositoryBrowserDialog* BranchDialog() const { return m_branchDialog; }

    // {0} = the template key.
    static constexpr const char* TemplateOnlyMessage =
        "A branch with \"{0}\" must be exactly \"{0}\" (the template of every branch).";
    // {0} = the placeholder.
    static constexpr const char* PlaceholderMissingMessage =
        "The destination of the template branch must hold {0}.";
    static constexpr const char* BusyMessage =
        "The source repository is busy; try again when it has finished.";
    static constexpr const char* NoBranchesMessage = "The source repository lists no branches.";
    // {0} = the branch title, lower case.
    static constexpr const char* UnknownBranchMessage = "Choose an existing {0} first.";
    static constexpr const char* KindTwoTip = "A view of another kind";

private:
    // Differs from QDialog::accept by its capital letter, so it overrides nothing and runs only
    // where it is called or connected by name.
    void Accept();
    void BrowseBranch();
    void BrowseSourceInBranch();

    // Kept here because the base class has no member for the browsers it is given.
    std::shared_ptr<RepositoryBrowser> m_sourceBrowser;
    std::string m_branchTitle;
    QLineEdit* m_branch;
    QLabel* m_branchLabel;
    QComboBox* m_lineEndings;
    QPushButton* m_browseBranch;
    RepositoryBrowserDialog* m_branchDialog;
    BackgroundWorker* m_worker;
};

} // namespace vantrel::configuration
