/*
 * Lets the user pick a session, a server folder and an output folder, then runs the re-fetch in
 * the background. Start checks the input and assembles the whole job on the window's thread, and
 * only then hands it to the worker. The worker touches no widget: progress and failures come back
 * as queued calls, and the result through shared pointers that the completion handler reads.
 * Cancel and the destructor both reach the running fetch through m_session, which is shared with
 * the job.
 */
#include "support/ItemRefetchForm.h"

#include "support/FormControls.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ResourceStrings.h"
#include "framework/CommonProvider.h"
#include "platform/core/Files.h"
#include "platform/core/UserPrompt.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "support/ServerPathListFormatter.h"
#include "support/ToolWorker.h"

// The session's signals name a local "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"
#pragma pop_macro("slots")

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include <stdexcept>

namespace vantrel::support {

using namespace form;

namespace {

void Message(const std::string& text, core::PromptLevel level = core::PromptLevel::Information) {
    form::ShowMessage(ItemRefetchForm::Title, text, level);
}

// Used for the first geometry and again by KeepHeights, so both must agree.
constexpr int BoxHeight = 24;

} // namespace

ItemRefetchForm::ItemRefetchForm(const std::string& configurationPath) {
    // Only the file is read here; each run builds its session afresh through the plug-in.
    m_configuration = toolkit::MigrationConfiguration::Parse(configurationPath);
    const auto* vc = m_configuration->VC();
    // Checked before any widget is built. Past this point there is at least one session, which the
    // call to front() and the index 0 below rely on.
    if (!vc || vc->Sessions.empty()) {
        throw std::runtime_error(Format(NoSessionsMessage, {configurationPath}));
    }
    setObjectName("ItemRefetchForm");
    setWindowTitle(QString("%1 - %2").arg(Title, Q(configurationPath)));
    // The rows end at 401 (110 + 291, 12 + 389, 311 + 90), which leaves 26 of the 427 pixels; the
    // buttons end at 159 + 26 = 185, which leaves 43 of the 228. Changing one of these numbers
    // means changing the layout's margins too.
    setMinimumSize(427, 228);
    resize(427, 228);
    (new QLabel("Session:", this))->setGeometry(12, 15, 95, 20);
    m_sessions = new QComboBox(this);
    m_sessions->setObjectName("sessions");
    m_sessions->setEditable(false);
    m_sessions->setGeometry(110, 12, 291, BoxHeight);
    (new QLabel("Target path:", this))->setGeometry(12, 43, 95, 20);
    m_target = Field(this, "targetPath", {110, 40, 291, BoxHeight});
    (new QLabel("Output folder:", this))->setGeometry(12, 71, 95, 20);
    m_output = Field(this, "outputFolder", {110, 68, 291, BoxHeight});
    m_status = Field(this, "status", {12, 98, 389, BoxHeight});
    m_status->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress");
    m_progress->setGeometry(12, 128, 389, ProgressHeight);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_start = Button(this, "Start", {215, 159, 90, 26});
    m_cancel = Button(this, "Cancel", {311, 159, 90, 26});
    auto* layout = new configuration::GridLayout(this, -14, -31);
    layout->AddRow({m_output, m_status, m_target, m_progress});
    layout->AddColumn({m_start, m_cancel});
    // The layout keeps 26 pixels right and 43 below the content (-14, -31 on the 12 of the left).
    layout->Arrange();
    KeepHeights();

    for (const auto& session : vc->Sessions) {
        m_sessions->addItem(Q(session.Id));
    }
    m_sessions->setCurrentIndex(0);
    m_output->setText(Q(m_configuration->Folder() + "/" + DefaultOutputFolder));
    // Filled once, from the first session; choosing another one later leaves it as typed.
    std::vector<std::string> targets;
    for (const auto& mapping : vc->Sessions.front().Mappings) {
        targets.push_back(mapping.Target);
    }
    m_target->setText(Q(ServerPathListFormatter::Format(targets)));

    m_worker = new ToolWorker(this);
    connect(m_start, &QPushButton::clicked, this, &ItemRefetchForm::Start);
    connect(m_cancel, &QPushButton::clicked, this, &ItemRefetchForm::Cancel);
}

// The abort comes first, so that the wait does not last as long as a fetch in flight. The wait
// itself is needed because the worker's callbacks hold this window's pointer.
ItemRefetchForm::~ItemRefetchForm() {
    if (m_session) {
        m_session->Abort();
    }
    m_worker->CancelAndWait();
}

void ItemRefetchForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KeepHeights();
}

void ItemRefetchForm::KeepHeights() {
    // The layout has arranged by now: the boxes only widen, the bar keeps its height.
    for (QWidget* box : {static_cast<QWidget*>(m_target), static_cast<QWidget*>(m_output),
                         static_cast<QWidget*>(m_status)}) {
        box->resize(box->width(), BoxHeight);
    }
    m_progress->resize(m_progress->width(), ProgressHeight);
}

void ItemRefetchForm::Start() {
    m_progress->setValue(0);
    // Must come before m_session is replaced below, or Cancel would abort the new session and
    // leave the running one alone.
    if (m_worker->IsBusy()) {
        Message(BusyMessage, core::PromptLevel::Warning);
        return;
    }
    // Trimmed, so that a box with only spaces counts as blank in the checks below.
    m_targetPath = m_target->text().trimmed().toStdString();
    m_outputFolder = m_output->text().trimmed().toStdString();
    if (m_targetPath.empty()) {
        Message(BlankTargetMessage, core::PromptLevel::Warning);
        return;
    }
    if (m_outputFolder.empty()) {
        Message(BlankOutputMessage, core::PromptLevel::Warning);
        return;
    }
    const std::string id = m_sessions->currentText().toStdString();
    // The job holds a unique_ptr and cannot be copied, so the worker's lambda shares it. It also
    // keeps the session beside the raw Source and Server pointers taken from it, for as long as
    // the run lasts.
    auto job = std::make_shared<RefetchJob>();
    try {
        job->Session = m_configuration->BuildSession(id);
    } catch (const std::exception& failure) {
        Message(failure.what(), core::PromptLevel::Error);
        return;
    }
    // The cast gives null for a missing source as well as for one of another type, so both end in
    // the same message.
    job->Source = dynamic_cast<framework::CommonProvider*>(job->Session->Source());
    if (!job->Source) {
        // The id comes from a list that cannot be edited and was filled from this configuration.
        // When its provider is not found, the message shows the provider id instead of the type.
        const auto* session = m_configuration->VC()->Find(id);
        const auto* provider = m_configuration->FindProvider(session->ProviderId);
        Message(Format(NoEndpointMessage, {id, provider ? provider->ProviderType : session->ProviderId}),
                core::PromptLevel::Error);
        return;
    }
    auto* target = dynamic_cast<toolkit::TfsVersionControlTargetEndpoint*>(job->Session->Target());
    if (!target) {
        Message(Format(NoTargetMessage, {id}), core::PromptLevel::Error);
        return;
    }
    try {
        core::CreateDirectories(m_outputFolder);
    } catch (const std::exception& failure) {
        Message(Format(OutputFolderMessage, {m_outputFolder, failure.what()}), core::PromptLevel::Error);
        return;
    }
    try {
        job->Server = &target->TfsClient();
    } catch (const std::exception& failure) {
        Message(failure.what(), core::PromptLevel::Error);
        return;
    }
    job->TargetPath = m_targetPath;
    job->OutputFolder = m_outputFolder;
    job->Parser = RefetchRecordParser::For(job->Source);
    // Done before the worker starts, so the endpoint's settings do not change under a running
    // fetch.
    ItemRefetcher::PrepareSource(*job->Source, job->Session->Settings());
    // Stays set after the run has ended, until the next Start replaces it; that is why Cancel also
    // asks whether the worker is busy.
    m_session = job->Session;
    m_result = {};
    // Shared pointers, because both lambdas outlive this call: the worker's writes the values and
    // the completion handler reads them. When Run throws, nothing is assigned, so the result keeps
    // its zeros even if some files were already fetched.
    auto inner = std::make_shared<std::string>();
    auto result = std::make_shared<RefetchResult>();
    m_worker->Start(
        [this, job, inner, result](ToolWorker::Context& context) {
            RefetchCallbacks callbacks;
            callbacks.Cancelled = [&context] { return context.CancellationPending(); };
            // The text is captured by value in the queued call, since the reference may be gone by
            // the time the window's thread gets to it.
            callbacks.Progress = [this](int count, int found, const std::string& text) {
                QMetaObject::invokeMethod(
                    this, [this, count, found, text] { ShowProgress(count, found, text); },
                    Qt::QueuedConnection);
            };
            // Queued, so the worker goes on fetching while a message box is open.
            callbacks.Failure = [this](const std::string& text) {
                QMetaObject::invokeMethod(
                    this, [this, text] { QueueMessage(text); }, Qt::QueuedConnection);
            };
            // The inner message is saved here because the completion handler gets only the
            // outcome's error text; the rethrow still lets the worker see the failure.
            try {
                *result = ItemRefetcher::Run(*job, callbacks);
            } catch (const toolkit::MigrationException& failure) {
                *inner = failure.InnerMessage();
                throw;
            }
        },
        {},
        [this, inner, result](const ToolWorker::Outcome& outcome) {
            m_result = *result;
            // A run that Run itself ended as cancelled returns normally and brings up no box here.
            if (outcome.Failed) {
                QueueMessage(FailedMessage + outcome.Error);
                if (!inner->empty()) {
                    QueueMessage(InnerFailureMessage + *inner);
                }
            }
        });
}

void ItemRefetchForm::Cancel() {
    // The flag is set before the abort. Run asks for it when a fetch throws, and with the order
    // reversed an aborted fetch could be counted and reported as a failed file.
    m_worker->Cancel();
    if (m_session && m_worker->IsBusy()) {
        // Ends the retry pause and the wait of a fetch in flight.
        m_session->Abort();
    }
}

void ItemRefetchForm::ShowProgress(int count, int found, const std::string& text) {
    // Whole-number percent of placeholders against all files found: 3 of 12 gives 25. The check
    // avoids a division by zero on the first report, sent before the listing, and for an empty
    // folder; the status then reads "0 of 1".
    m_progress->setValue(found > 0 ? count * 100 / found : 0);
    m_status->setText(
        Q(Format(StatusFormat, {std::to_string(count), std::to_string(found == 0 ? 1 : found), text})));
}

// Runs on the window's thread only, so the deque and the flag need no lock.
void ItemRefetchForm::QueueMessage(const std::string& text) {
    m_messages.push_back(text);
    ShowQueuedMessages();
}

void ItemRefetchForm::ShowQueuedMessages() {
    // One box at a time: a box's own event loop delivers the next failures, which wait their turn.
    if (m_showingMessage) {
        return;
    }
    // If B and C arrive while the box for A is open, their nested calls only append and return;
    // once A is closed, this loop shows B and then C.
    m_showingMessage = true;
    while (!m_messages.empty()) {
        // Copied and removed before the box opens, so the deque holds only messages still waiting
        // while others are appended.
        const std::string text = m_messages.front();
        m_messages.pop_front();
        Message(text, core::PromptLevel::Warning);
    }
    m_showingMessage = false;
}

} // namespace vantrel::support
