/*
 * Describes the settings of a Subversion session as property descriptors bound to the object's own
 * fields, edits the tag-folder list in a dialog and checks that list against the repository. The
 * list is kept as one ';'-separated string: SplitList takes it apart for the dialog and for the
 * check, and EditValue joins the dialog's result again. Editor and check share the browser passed
 * to the constructor. The check runs its look-ups on a worker, which collects the missing folders;
 * the messages are shown after the busy dialog has returned, on the thread that called
 * ValidateSettings.
 */
#include "configuration/program/subversion/SVNSessionSettings.h"

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/shared/BusyDialog.h"
#include "configuration/program/subversion/FolderSelectionDialog.h"
#include "configuration/program/subversion/SettingDescriptions.h"
#include "platform/core/Text.h"

#include <QApplication>

#include <algorithm>

namespace vantrel::setwright {

using namespace configuration;

namespace {

// Takes the descriptor by value so that a freshly made one can be completed and passed on in one
// expression. The key is stored beside the looked-up text; a key the table lacks yields no text
// rather than an error.
PropertyDescriptor Described(PropertyDescriptor d, const char* category, const std::string& key) {
    d.Category = category;
    d.DescriptionKey = key;
    d.Description = subversionplugin::SettingDescriptions::Lookup(key);
    return d;
}

} // namespace

// The browser may be null, which is the default: ValidateSettings then still warns about an empty
// tag list but skips the look-up.
SVNSessionSettings::SVNSessionSettings(std::shared_ptr<RepositoryBrowser> browser)
    : m_rbBrowser(std::move(browser)) {
    m_szMigrationChangeCommentModifier = std::string(DefaultCommentModifier);
}

SVNSessionSettings::~SVNSessionSettings() = default;

// Constructor and destructor are defined here because the header only forward-declares
// FolderSelectionDialog, and a unique_ptr needs the complete type to delete it.
SVNSessionSettings::TagFoldersEditor::TagFoldersEditor() = default;
SVNSessionSettings::TagFoldersEditor::~TagFoldersEditor() = default;

// One dialog serves all edits of this editor, so whatever differs between edits has to be set
// again before it is shown.
FolderSelectionDialog& SVNSessionSettings::TagFoldersEditor::Dialog() {
    if (!m_dialog) {
        m_dialog = std::make_unique<FolderSelectionDialog>(QObject::tr(Title));
    }
    return *m_dialog;
}

// Cancel hands back the value as it came, nullopt included. OK with an empty list gives an empty
// string, not nullopt.
std::optional<std::string>
SVNSessionSettings::TagFoldersEditor::EditValue(const std::shared_ptr<RepositoryBrowser>& browser,
                                                const std::optional<std::string>& value) {
    FolderSelectionDialog& dialog = Dialog();
    // Browser and selection are both set on each call, since the reused dialog would otherwise
    // show the state of the previous edit.
    dialog.SetBrowser(browser);
    dialog.SetSelection(SplitList(value));
    if (dialog.exec() != QDialog::Accepted) {
        return value;
    }
    std::string joined;
    // The separator goes before each folder but the first: "/tags" and "/rel" become "/tags;/rel",
    // which SplitList turns back into the same two.
    for (const auto& folder : dialog.GetSelection()) {
        joined += (joined.empty() ? "" : Separator) + folder;
    }
    return joined;
}

// nullopt and an empty string both give an empty list. Doubled or trailing separators leave no
// trace: "/tags;;/rel;" gives "/tags" and "/rel".
std::vector<std::string> SVNSessionSettings::SplitList(const std::optional<std::string>& list) {
    std::vector<std::string> elements;
    if (!list) {
        return elements;
    }
    for (auto& element : core::Split(*list, ';')) {
        if (!element.empty()) {
            elements.push_back(std::move(element));
        }
    }
    return elements;
}

// The numbers must stay equal to those of ExternalsHandlerType, because the property is bound to a
// field of that type. The static list is built on the first call and the returned reference stays
// valid until the program ends.
const std::vector<EnumerationMember>& SVNSessionSettings::ExternalsHandlerMembers() {
    static const std::vector<EnumerationMember> members = {
        {"Ignore", 0}, {"MapToFile", 1}, {"MapToFileAndTranslateInfo", 2}};
    return members;
}

// The result is false when no tag folder is set, when a folder is reported missing or when the
// common checks fail. A look-up that fails, is cancelled or cannot connect proves nothing about
// the folders and leaves the result as it was.
bool SVNSessionSettings::ValidateSettings() {
    bool valid = true;
    QWidget* window = QApplication::activeWindow();
    const auto tags = SplitList(m_szTagFolders);
    // none_of is true for an empty list, so one test covers both no entries and entries made of
    // spaces, such as " ;  ".
    if (std::none_of(tags.begin(), tags.end(), [](const std::string& tag) {
            return tag.find_first_not_of(' ') != std::string::npos;
        })) {
        detail::ShowMessage(window, ResourceStrings::ProgramName(), NoTagFoldersMessage,
                            core::PromptLevel::Warning);
        valid = false;
    } else if (m_rbBrowser) {
        // A folder the branch page scanned may be gone from the head: it was found in the history.
        const auto scanned = SplitList(ScannedPaths());
        std::vector<std::string> wanted;
        // Paths are compared exactly, so "/Tags" is still looked up when the branch page scanned
        // "/tags".
        for (const auto& tag : tags) {
            if (std::find(scanned.begin(), scanned.end(), tag) == scanned.end()) {
                wanted.push_back(tag);
            }
        }
        // With each tag folder already scanned there is nothing to ask, and neither a connection
        // nor a dialog is opened.
        if (!wanted.empty()) {
            // The worker's results live in shared objects that its function holds by value, as it
            // does the browser and the wanted list, so none of them depends on this stack frame.
            auto missing = std::make_shared<std::vector<std::string>>();
            auto connected = std::make_shared<bool>(false);
            BusyDialog busy(QString::fromStdString(ResourceStrings::ProgramName()),
                            QObject::tr(CheckingTagFoldersText), window);
            const auto outcome = busy.Run(
                [browser = m_rbBrowser, wanted, missing, connected](const BackgroundWorker::Token& token) {
                    if (!browser->Connect()) {
                        return; // nothing to look the folders up in; the mappings page names the failure
                    }
                    *connected = true;
                    for (const auto& tag : wanted) {
                        // Cancel is noticed between two folders here; a request already in flight
                        // is stopped through the browser's Cancel, passed to Run below.
                        if (token.CancellationPending()) {
                            return;
                        }
                        RepositoryItemPtr found;
                        try {
                            // FindItem loads the tree with the tag as its target, then FindChild
                            // picks the item out of that tree.
                            found = browser->FindChild(browser->FindItem("", "", tag), tag);
                        } catch (const std::exception&) {
                            // A look-up that throws counts as a folder not found, and the loop
                            // goes on with the next one.
                            found = nullptr;
                        }
                        // A non-null item is not enough: its path must equal the tag, so an
                        // ancestor returned in place of a missing folder does not pass.
                        if (!found || found->FullPath != tag) {
                            missing->push_back(tag);
                        }
                    }
                },
                [browser = m_rbBrowser] { browser->Cancel(); });
            if (outcome == BusyDialog::Outcome::Failed) {
                detail::ShowMessage(window, ResourceStrings::ProgramName(),
                                    ResourceStrings::Format(CheckFailedMessage, {busy.Error()}),
                                    core::PromptLevel::Warning);
            } else if (outcome == BusyDialog::Outcome::Done && *connected) {
                // The list is read only after outcome Done, when the worker has gone through all
                // wanted folders; a cancelled run would hold a partial one.
                for (const auto& tag : *missing) {
                    detail::ShowMessage(window, ResourceStrings::ProgramName(),
                                        ResourceStrings::Format(MissingTagFolderMessage, {tag}),
                                        core::PromptLevel::Warning);
                    valid = false;
                }
            }
        }
    }
    // The common checks stand first because && stops at a false left side: with valid in front, a
    // missing tag folder would skip them.
    return SessionSettings::ValidateSettings() && valid;
}

// The descriptors hold pointers to this object's fields, and the tag-folder editor captures this,
// so they must not be used after the object is gone. Subversion's own settings come first, the
// common ones last.
std::vector<PropertyDescriptor> SVNSessionSettings::Properties() {
    std::vector<PropertyDescriptor> p;
    PropertyDescriptor browser;
    browser.Name = "Browser";
    browser.Kind = PropertyKind::Other;
    browser.TypeName = "RepositoryBrowser";
    browser.HasBrowsableMark = true;
    // The browser is listed without a value: its getter returns an empty optional.
    browser.Get = [] { return PropertyValue(std::optional<std::string>()); };
    p.push_back(std::move(browser));
    const char* content = "Migration Content";
    p.push_back(Described(Int32Property("StartingChangeset", &m_iStartingChangeset), content,
                          "VCSessionSettingStartingChangeset"));
    p.push_back(Described(Int32Property("EndingChangeset", &m_iEndingChangeset), content,
                          "VCSessionSettingEndingChangeset"));
    p.push_back(Described(BoolProperty("OptimizeFolderScan", &m_bOptimizeFolderScan), content,
                          "VCSessionSettingOptimizeFolderScan"));
    p.push_back(Described(BoolProperty("IgnoreKeywordSubstitution", &m_bIgnoreKeywordSubstitution), content,
                          "VCSessionSettingIgnoreKeywordSubstitution"));
    p.push_back(
        Described(EnumerationProperty("ExternalsHandler", &m_ehtExternalsHandler, ExternalsHandlerMembers()),
                  content, "VCSessionSettingExternalsHandler"));
    // 0 sets no deadline; the download code reads a negative one as 0.
    PropertyDescriptor timeout = Described(Int32Property("FileDownloadTimeout", &m_iFileDownloadTimeout),
                                           content, "VCSessionSettingFileDownloadTimeout");
    timeout.Minimum = 0;
    p.push_back(std::move(timeout));
    auto tagFolders =
        Described(StringProperty("TagFolders", &m_szTagFolders), "Labels", "VCSessionSettingTagFolders");
    // The editor works on the value it is handed and returns a new one; it does not touch
    // m_szTagFolders itself. std::get throws if the value holds another type than the optional
    // string.
    tagFolders.EditModally = [this](const PropertyValue& value) {
        return PropertyValue(
            m_tagFoldersEditor.EditValue(m_rbBrowser, std::get<std::optional<std::string>>(value)));
    };
    p.push_back(std::move(tagFolders));
    p.push_back(Described(BoolProperty("IncludeTagPathInLabelName", &m_bIncludeTagPathInLabelName), "Labels",
                          "VCSessionSettingIncludeTagPathInLabelName"));
    p.push_back(Described(Int32Property("PrefetchChangesetCacheSize", &m_iPrefetchChangesetCacheSize),
                          "Performance", "VCSessionSettingPrefetchChangesetCacheSize"));
    p.push_back(Described(Int32Property("ConvertedChangesetCacheSize", &m_iConvertedChangesetCacheSize),
                          "Performance", "VCSessionSettingConvertedChangesetCacheSize"));
    for (auto& common : SessionSettings::Properties()) {
        p.push_back(std::move(common));
    }
    return p;
}

} // namespace vantrel::setwright
