/*
 * Shows one mailbox as a modal dialog: a table of its messages, navigation and delete buttons, a
 * send command with Cancel and a progress bar, and a status log fed by a MailboxSender over a
 * transport the window owns. The column order, widths, splitter position and sort state are read
 * from the "Common" settings group when the window is shown by the program, and written back when
 * it closes. m_host.sending marks a send in progress: beginSending sets it, and the sender's done
 * signal clears it through sendingDone, which also refills the list. A close asked for during a
 * send cancels the send and waits for done before the window goes.
 */
#include "outbox/MailboxWindow.h"

#include "common/LogoBand.h"
#include "common/Prompter.h"
#include "outbox/CurlSmtpTransport.h"
#include "outbox/MailboxModel.h"
#include "outbox/MailboxSender.h"
#include "outbox/Reachability.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The default column order. Saved layouts name columns by these strings, so renaming one drops its
// saved place.
const char* const Fields[] = {"From", "Too", "Subject", "Date", "SizeInKB"};
// Layout is read and written only when the settings already hold this group; neither
// prepareForShow nor saveLayout creates it.
constexpr char CommonGroup[] = "Common";

} // namespace

MailboxWindow::MailboxWindow(MailboxHost host, MailboxKind kind, QWidget* parent)
    : QDialog(parent)
    , m_host(std::move(host))
    , m_kind(std::move(kind)) {
    setObjectName(m_kind.objectName);
    setWindowTitle(m_kind.caption);
    setModal(true);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(640, 400);
    resize(m_kind.size);
    // Five columns in Fields order with the kind's widths; prepareForShow may reorder them later
    // from saved names.
    for (int n = 0; n < 5; ++n)
        m_columns << GridColumn{QLatin1String(Fields[n]), m_kind.widths[n]};

    auto* logo = new LogoBand(this);
    logo->setFixedHeight(39);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* s = style();
    m_firstButton = addButton(QStringLiteral("bnFirst"), QStringLiteral("First"),
                              s->standardIcon(QStyle::SP_MediaSkipBackward));
    m_previousButton = addButton(QStringLiteral("bnPrior"), QStringLiteral("Prior"),
                                 s->standardIcon(QStyle::SP_MediaSeekBackward));
    m_nextButton = addButton(QStringLiteral("bnNext"), QStringLiteral("Next"),
                             s->standardIcon(QStyle::SP_MediaSeekForward));
    m_lastButton = addButton(QStringLiteral("bnLast"), QStringLiteral("Last"),
                             s->standardIcon(QStyle::SP_MediaSkipForward));
    m_deleteButton = addButton(QStringLiteral("bnDelete"), QStringLiteral("Delete"),
                               s->standardIcon(QStyle::SP_TrashIcon));
    for (QToolButton* b :
         {m_firstButton, m_previousButton, m_nextButton, m_lastButton, m_deleteButton})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_recordLabel = new QLabel(m_toolBar);
    m_recordLabel->setObjectName(QStringLiteral("lblRecord"));
    m_recordLabel->setMinimumWidth(90);
    m_recordLabel->setAlignment(Qt::AlignCenter);
    m_toolBar->addWidget(m_recordLabel);
    m_sendButton = addButton(QStringLiteral("bnSend"), m_kind.sendText);
    m_cancelButton = addButton(QStringLiteral("bnCancel"), QStringLiteral("Cancel"));
    m_cancelButton->setEnabled(false);
    // Taken right after Cancel is added, so every later addButton call inserts its button before
    // this action.
    m_cancelAction = m_toolBar->actions().constLast();
    m_progressBar = new QProgressBar(m_toolBar);
    m_progressBar->setObjectName(QStringLiteral("RzProgressBar1"));
    m_progressBar->setAccessibleName(QStringLiteral("Progress"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setMaximumWidth(160);
    m_toolBar->addWidget(m_progressBar);
    m_closeButton = addButton(QStringLiteral("bnClose"), QStringLiteral("Close"));

    m_model = new MailboxModel(this);
    m_messageList = new QTableView(this);
    m_messageList->setObjectName(QStringLiteral("StringGrid1"));
    m_messageList->setAccessibleName(m_kind.caption);
    m_messageList->setModel(m_model);
    m_messageList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_messageList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_messageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_messageList->setShowGrid(true);
    m_messageList->setCornerButtonEnabled(false);
    if (auto* corner = m_messageList->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all"));
    m_messageList->setWordWrap(false);
    m_messageList->verticalHeader()->hide();
    m_messageList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_messageList->verticalHeader()->setDefaultSectionSize(18);
    QHeaderView* header = m_messageList->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // A press on a header picks the sort candidate, it never selects.
    disconnect(header, &QHeaderView::sectionPressed, m_messageList, nullptr);
    disconnect(header, &QHeaderView::sectionEntered, m_messageList, nullptr);
    connect(header, &QHeaderView::sectionPressed, this, [this](int c) { m_sortCandidate = c; });
    connect(header, &QHeaderView::sectionClicked, this, [this](int c) {
        // A sort happens only when the click ends on the section the press began on. Pressing
        // column 2 and releasing on 3 gives clicked(3) against candidate 2, so nothing sorts. The
        // exchange resets the candidate, so a click with no press of its own never sorts.
        if (c != std::exchange(m_sortCandidate, -1))
            return;
        // The current id is kept across the sort so the same message stays selected at its new
        // row.
        const qint64 id = m_model->currentId();
        m_model->sortByColumn(c);
        selectRow(m_model->rowOf(id));
    });
    m_statusLog = new QPlainTextEdit(this);
    m_statusLog->setObjectName(QStringLiteral("mmStatus"));
    m_statusLog->setAccessibleName(QStringLiteral("Status"));
    m_statusLog->setReadOnly(true);
    m_statusLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("RzSplitter1"));
    m_splitter->addWidget(m_messageList);
    m_splitter->addWidget(m_statusLog);
    m_splitter->setChildrenCollapsible(false);
    // The height is only an oversized second share; the splitter scales both values to the space
    // it has.
    m_splitter->setSizes({m_kind.splitterPosition, m_kind.size.height()});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(logo);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);

    // The host may supply its own transport; otherwise a curl transport is made. The sender keeps
    // a reference to it.
    m_transport =
        m_host.makeTransport ? m_host.makeTransport() : std::make_unique<CurlSmtpTransport>();
    m_sender = new MailboxSender(m_host.store, *m_transport, this);
    if (m_host.accountFor) {
        // An address with no account gives no value, and the sender then refuses the whole job
        // before any message goes.
        m_sender->setSettingsFor([this](const MailAddress& from) -> std::optional<SmtpSettings> {
            const std::optional<EmailAccount> account = m_host.accountFor(from);
            if (!account)
                return std::nullopt;
            return settingsOf(*account);
        });
    }
    if (m_host.moveToSent)
        m_sender->setMoveToSent(m_host.moveToSent);
    // Each transport and encoder text, each disposal, and one empty line at the end of a job land
    // in the log.
    connect(m_sender, &MailboxSender::log, m_statusLog, &QPlainTextEdit::appendPlainText);
    connect(m_sender, &MailboxSender::done, this, &MailboxWindow::sendingDone);
    m_sender->setClearPasswordQuestion(
        [this](const QString& host) { return askClearPassword(host); });

    connect(m_firstButton, &QToolButton::clicked, this, &MailboxWindow::showFirst);
    connect(m_previousButton, &QToolButton::clicked, this, &MailboxWindow::showPrevious);
    connect(m_nextButton, &QToolButton::clicked, this, &MailboxWindow::showNext);
    connect(m_lastButton, &QToolButton::clicked, this, &MailboxWindow::showLast);
    connect(m_deleteButton, &QToolButton::clicked, this, &MailboxWindow::deleteCurrent);
    connect(m_messageList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                // Locating the message of the selected row.
                if (const qint64 id = m_model->idAt(index.row()))
                    m_model->setCurrentId(id);
                updateRecordLabel();
            });
    connect(m_messageList, &QTableView::doubleClicked, this, &MailboxWindow::openMessageAt);
    connect(m_cancelButton, &QToolButton::clicked, this, &MailboxWindow::cancelSending);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);
    // The enabled state of Cancel also tells canSend that a job is running.
    connect(m_sender, &MailboxSender::cancelEnabled, m_cancelButton, &QWidget::setEnabled);
    connect(m_sender, &MailboxSender::progress, m_progressBar, &QProgressBar::setValue);
}

MailboxWindow::~MailboxWindow() = default;

// A window's own commands go before "Cancel", the progress bar and "Close".
QToolButton* MailboxWindow::addButton(const QString& name, const QString& text, const QIcon& icon) {
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Before Cancel exists, buttons are simply appended.
    if (m_cancelAction)
        m_toolBar->insertWidget(m_cancelAction, button);
    else
        m_toolBar->addWidget(button);
    return button;
}

void MailboxWindow::showEvent(QShowEvent* event) {
    // Only a show made by the program reloads the layout and the list. A spontaneous show from the
    // window system, such as restoring from minimized, keeps the log and the selection.
    if (!event->spontaneous())
        prepareForShow();
    QDialog::showEvent(event);
}

void MailboxWindow::prepareForShow() {
    m_statusLog->clear();
    int sortState = 0;
    QSettings* s = m_host.settings;
    if (s && s->childGroups().contains(QLatin1String(CommonGroup))) {
        s->beginGroup(QLatin1String(CommonGroup));
        const QString p = m_kind.layoutPrefix;
        const QVariant bar = s->value(p + QStringLiteral("Splitter Position"));
        // An absent value leaves the splitter as the constructor set it.
        if (bar.isValid())
            setSplitterPosition(bar.toInt());
        for (int n = 0; n < 5; ++n) {
            const QString field =
                s->value(p + QStringLiteral("DBColumn Field %1").arg(n)).toString();
            // A saved field name at slot n moves the matching column to n. If "Subject" is saved
            // at 0, Subject moves from 2 to 0 and From and Too shift to 1 and 2. An empty or
            // unknown name leaves the order alone.
            for (int from = 0; from < m_columns.size(); ++from) {
                if (!field.isEmpty() && m_columns[from].field == field)
                    m_columns.move(from, n);
            }
            const QVariant width = s->value(p + QStringLiteral("DBColumn Width %1").arg(n));
            // Width n is applied after the move, so it belongs to whichever column now sits at
            // slot n.
            if (width.isValid())
                m_columns[n].width = width.toInt();
        }
        // 0 means no saved sort; the model's order from fill is kept.
        sortState = s->value(m_kind.sortValue, 0).toInt();
        s->endGroup();
    }
    // Its false result does not stop the list from filling; the user has already been told.
    prepareAccount();
    fillList();
    if (sortState != 0)
        m_model->applySortState(sortState);
    selectRow(0);
}

void MailboxWindow::setSplitterPosition(int position) {
    // Laid out first: a splitter scales sizes given to it to what it has.
    layout()->activate();
    const QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // With a total of 500 and a position of 120, the panes get 120 and 380. With a position of
    // 600, they get 600 and 1, so the log pane never gets zero.
    m_splitter->setSizes({position, qMax(1, total - position)});
}

void MailboxWindow::done(int result) {
    // The close is never refused here. It is recorded and the send cancelled, and sendingDone
    // closes the window once the sender reports done.
    if (m_host.sending) {
        // Never refused, never kept waiting for a server: the send is
        // cancelled, and the window goes when it has ended.
        m_closeWhenDone = true;
        cancelSending();
        return;
    }
    saveLayout();
    QDialog::done(result);
}

void MailboxWindow::closeEvent(QCloseEvent* event) {
    // Routed into done so a close from the title bar follows the same deferred path.
    if (m_host.sending) {
        event->ignore();
        done(QDialog::Rejected);
        return;
    }
    QDialog::closeEvent(event);
}

void MailboxWindow::saveLayout() {
    QSettings* s = m_host.settings;
    if (!s || !s->childGroups().contains(QLatin1String(CommonGroup)))
        return;
    s->beginGroup(QLatin1String(CommonGroup));
    const QString p = m_kind.layoutPrefix;
    s->setValue(p + QStringLiteral("Splitter Position"), m_splitter->sizes().value(0));
    for (int n = 0; n < 5; ++n) {
        // Widths are read back from the view because the user may have resized the columns since
        // they were set.
        m_columns[n].width = m_messageList->columnWidth(n);
        s->setValue(p + QStringLiteral("DBColumn Width %1").arg(n), m_columns[n].width);
        s->setValue(p + QStringLiteral("DBColumn Field %1").arg(n), m_columns[n].field);
    }
    // Written under the group, using the same key that prepareForShow reads.
    s->setValue(m_kind.sortValue, m_model->sortState());
    s->endGroup();
}

bool MailboxWindow::prepareAccount() {
    m_progressBar->setValue(0);
    // Fails, with an error prompt, when the account names no SMTP server.
    if (takeSettings())
        return true;
    m_host.prompter.error(QStringLiteral("Enter SMTP server name."));
    return false;
}

bool MailboxWindow::takeSettings() {
    // Without an account callback, a default-built account is checked.
    const EmailAccount account = m_host.account ? m_host.account() : EmailAccount();
    if (account.SMTPServer.trimmed().isEmpty())
        return false;
    m_transport->setSettings(settingsOf(account));
    return true;
}

SmtpSettings MailboxWindow::settingsOf(const EmailAccount& account) const {
    SmtpSettings settings;
    settings.host = account.SMTPServer.trimmed();
    settings.port = account.SMTPPort;
    settings.security = account.SMTPSecurity;
    settings.authenticate = account.SMTPAuthenticate;
    settings.user = account.SMTPUser;
    settings.password = account.SMTPPassword;
    settings.caFile = m_host.caFile;
    // The clear-password permission carries over only when the stored host matches the trimmed
    // server name, ignoring case, and is not empty.
    settings.clearPasswordAllowed =
        !account.SMTPClearPasswordHost.isEmpty() &&
        account.SMTPClearPasswordHost.compare(settings.host, Qt::CaseInsensitive) == 0;
    // The account's keyring fault text goes along so the transport can report a missing password.
    settings.missingPasswordText = account.keyringFaultText();
    return settings;
}

void MailboxWindow::fillList() {
    // Repaints are held off while the model refills and each width is set.
    m_messageList->setUpdatesEnabled(false);
    m_model->fill(m_host.store, m_kind.box);
    for (int n = 0; n < 5; ++n)
        m_messageList->setColumnWidth(n, m_columns[n].width);
    // These two model columns are hidden; only the first five get saved widths.
    m_messageList->setColumnHidden(MailboxModel::ID, true);
    m_messageList->setColumnHidden(MailboxModel::DateTimeStamp, true);
    m_messageList->setUpdatesEnabled(true);
    // Reselects the model's current message, or clears the selection when it is no longer listed.
    selectCurrent();
}

void MailboxWindow::selectRow(int row) {
    // A negative row clears both the current index and the selection, so nothing looks selected.
    if (row < 0) {
        m_messageList->selectionModel()->clearCurrentIndex();
        m_messageList->clearSelection();
    } else {
        m_messageList->setCurrentIndex(m_model->index(row, 0));
    }
    updateRecordLabel();
}

void MailboxWindow::selectCurrent() {
    selectRow(m_model->rowOf(m_model->currentId()));
}

qint64 MailboxWindow::selectedId() const {
    const QModelIndex index = m_messageList->currentIndex();
    // 0 when no row is current, which the delete, move and send checks treat as no selection.
    return index.isValid() ? m_model->idAt(index.row()) : 0;
}

void MailboxWindow::updateRecordLabel() {
    m_recordLabel->setText(
        QStringLiteral("%1 of %2").arg(m_model->currentNumber()).arg(m_model->messageCount()));
}

void MailboxWindow::moveCurrent(int to) {
    // Moves need a list with a selected row; otherwise the call does nothing.
    if (m_model->messageCount() == 0 || selectedId() == 0)
        return;
    m_model->move(MailboxModel::Move(to));
    selectCurrent();
}

void MailboxWindow::showFirst() {
    moveCurrent(int(MailboxModel::Move::First));
}
void MailboxWindow::showPrevious() {
    moveCurrent(int(MailboxModel::Move::Prior));
}
void MailboxWindow::showNext() {
    moveCurrent(int(MailboxModel::Move::Next));
}
void MailboxWindow::showLast() {
    moveCurrent(int(MailboxModel::Move::Last));
}

void MailboxWindow::deleteCurrent() {
    // Deleting is blocked while a send runs. After a try, the list is refilled whether or not the
    // delete worked.
    if (m_model->messageCount() == 0 || selectedId() == 0 || m_host.sending)
        return;
    const StoreResult deleted = m_host.store.deleteMessage(m_kind.box, m_model->currentId());
    if (!deleted)
        m_host.prompter.error(deleted.error);
    fillList();
}

void MailboxWindow::openMessageAt(const QModelIndex& index) {
    const qint64 id = m_model->idAt(index.row());
    if (!id)
        return;
    m_model->setCurrentId(id);
    // The model's current id is still updated during a send; only opening the viewer is skipped.
    if (m_host.sending || !m_openMessage)
        return;
    m_openMessage(m_kind.box, id);
    fillList(); // the viewer may have changed the subject
}

bool MailboxWindow::canSend() const {
    // An enabled Cancel means a sender job is still running, even before m_host.sending is set.
    return m_model->messageCount() > 0 && selectedId() != 0 && !m_cancelButton->isEnabled() &&
           !m_host.sending;
}

bool MailboxWindow::reachable() {
    // The account's trimmed SMTP server is checked, using the host's test if it supplies one, else
    // the global one.
    const QString host = m_host.account ? m_host.account().SMTPServer.trimmed() : QString();
    const bool ok = m_host.isConnected ? m_host.isConnected(host) : ::isConnected(host);
    if (!ok)
        m_host.prompter.information(QStringLiteral("You need to be connected to send emails."));
    return ok;
}

void MailboxWindow::beginSending() {
    // The account may have changed since the window showed.
    takeSettings();
    m_host.sending = true;
    m_closeWhenDone = false;
}

void MailboxWindow::endSending() {
    m_host.sending = false;
    fillList();
}

void MailboxWindow::sendingDone(bool ok, const QString& error) {
    endSending();
    // The flag is reset, so a later send finishing normally does not close the window.
    if (std::exchange(m_closeWhenDone, false)) {
        close(); // the user asked for it, the cancel included
        return;
    }
    if (!ok)
        m_host.prompter.error(error);
}

bool MailboxWindow::askClearPassword(const QString& host) {
    const bool allow =
        m_host.prompter.confirm(QStringLiteral("Send your password unencrypted to %1?").arg(host),
                                Prompter::Buttons::YesNo) == Prompter::Answer::Yes;
    // The host hears the host name only on Yes; a No is not passed on.
    if (allow && m_host.allowClearPassword)
        m_host.allowClearPassword(host);
    return allow;
}

void MailboxWindow::cancelSending() {
    // Does nothing when no job runs; otherwise the sender's done signal follows.
    m_sender->cancel();
}
