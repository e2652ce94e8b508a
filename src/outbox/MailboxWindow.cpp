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

const char* const Fields[] = {"From", "Too", "Subject", "Date", "SizeInKB"};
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
    for (int n = 0; n < 5; ++n)
        m_columns << GridColumn{QLatin1String(Fields[n]), m_kind.widths[n]};

    auto* logo = new LogoBand(this);
    logo->setFixedHeight(39);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* s = style();
    bnFirst = addButton(QStringLiteral("bnFirst"), QStringLiteral("First"),
                        s->standardIcon(QStyle::SP_MediaSkipBackward));
    bnPrior = addButton(QStringLiteral("bnPrior"), QStringLiteral("Prior"),
                        s->standardIcon(QStyle::SP_MediaSeekBackward));
    bnNext = addButton(QStringLiteral("bnNext"), QStringLiteral("Next"),
                       s->standardIcon(QStyle::SP_MediaSeekForward));
    bnLast = addButton(QStringLiteral("bnLast"), QStringLiteral("Last"),
                       s->standardIcon(QStyle::SP_MediaSkipForward));
    bnDelete = addButton(QStringLiteral("bnDelete"), QStringLiteral("Delete"),
                         s->standardIcon(QStyle::SP_TrashIcon));
    for (QToolButton* b : {bnFirst, bnPrior, bnNext, bnLast, bnDelete})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lblRecord = new QLabel(ToolBar1);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    lblRecord->setMinimumWidth(90);
    lblRecord->setAlignment(Qt::AlignCenter);
    ToolBar1->addWidget(lblRecord);
    bnSend = addButton(QStringLiteral("bnSend"), m_kind.sendText);
    bnCancel = addButton(QStringLiteral("bnCancel"), QStringLiteral("Cancel"));
    bnCancel->setEnabled(false);
    m_cancelAction = ToolBar1->actions().constLast();
    RzProgressBar1 = new QProgressBar(ToolBar1);
    RzProgressBar1->setObjectName(QStringLiteral("RzProgressBar1"));
    RzProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    RzProgressBar1->setRange(0, 100);
    RzProgressBar1->setValue(0);
    RzProgressBar1->setMaximumWidth(160);
    ToolBar1->addWidget(RzProgressBar1);
    bnClose = addButton(QStringLiteral("bnClose"), QStringLiteral("Close"));

    m_model = new MailboxModel(this);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(m_kind.caption);
    StringGrid1->setModel(m_model);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setShowGrid(true);
    StringGrid1->setCornerButtonEnabled(false);
    if (auto* corner = StringGrid1->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all"));
    StringGrid1->setWordWrap(false);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // A press on a header picks the sort candidate, it never selects.
    disconnect(header, &QHeaderView::sectionPressed, StringGrid1, nullptr);
    disconnect(header, &QHeaderView::sectionEntered, StringGrid1, nullptr);
    connect(header, &QHeaderView::sectionPressed, this, [this](int c) { m_sortCandidate = c; });
    connect(header, &QHeaderView::sectionClicked, this, [this](int c) {
        if (c != std::exchange(m_sortCandidate, -1))
            return;
        const qint64 id = m_model->currentId();
        m_model->sortByColumn(c);
        selectRow(m_model->rowOf(id));
    });
    mmStatus = new QPlainTextEdit(this);
    mmStatus->setObjectName(QStringLiteral("mmStatus"));
    mmStatus->setAccessibleName(QStringLiteral("Status"));
    mmStatus->setReadOnly(true);
    mmStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzSplitter1 = new QSplitter(Qt::Vertical, this);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter1->addWidget(StringGrid1);
    RzSplitter1->addWidget(mmStatus);
    RzSplitter1->setChildrenCollapsible(false);
    RzSplitter1->setSizes({m_kind.splitterPosition, m_kind.size.height()});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(logo);
    layout->addWidget(ToolBar1);
    layout->addWidget(RzSplitter1, 1);

    m_transport =
        m_host.makeTransport ? m_host.makeTransport() : std::make_unique<CurlSmtpTransport>();
    m_sender = new MailboxSender(m_host.store, *m_transport, this);
    if (m_host.moveToSent)
        m_sender->moveToSent = m_host.moveToSent;
    connect(m_sender, &MailboxSender::log, mmStatus, &QPlainTextEdit::appendPlainText);
    connect(m_sender, &MailboxSender::done, this, &MailboxWindow::sendingDone);

    connect(bnFirst, &QToolButton::clicked, this, &MailboxWindow::bnFirstClick);
    connect(bnPrior, &QToolButton::clicked, this, &MailboxWindow::bnPriorClick);
    connect(bnNext, &QToolButton::clicked, this, &MailboxWindow::bnNextClick);
    connect(bnLast, &QToolButton::clicked, this, &MailboxWindow::bnLastClick);
    connect(bnDelete, &QToolButton::clicked, this, &MailboxWindow::bnDeleteClick);
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                // Locating the message of the selected row.
                if (const qint64 id = m_model->idAt(index.row()))
                    m_model->setCurrentId(id);
                updateRecordLabel();
            });
    connect(StringGrid1, &QTableView::doubleClicked, this, &MailboxWindow::StringGrid1DblClick);
    connect(bnCancel, &QToolButton::clicked, this, &MailboxWindow::bnCancelClick);
    connect(bnClose, &QToolButton::clicked, this, &MailboxWindow::bnCloseClick);
    connect(m_sender, &MailboxSender::cancelEnabled, bnCancel, &QWidget::setEnabled);
    connect(m_sender, &MailboxSender::progress, RzProgressBar1, &QProgressBar::setValue);
}

MailboxWindow::~MailboxWindow() = default;

// A window's own commands go before "Cancel", the progress bar and "Close".
QToolButton* MailboxWindow::addButton(const QString& name, const QString& text, const QIcon& icon) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (m_cancelAction)
        ToolBar1->insertWidget(m_cancelAction, button);
    else
        ToolBar1->addWidget(button);
    return button;
}

void MailboxWindow::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void MailboxWindow::FormShow() {
    mmStatus->clear();
    int sortState = 0;
    QSettings* s = m_host.settings;
    if (s && s->childGroups().contains(QLatin1String(CommonGroup))) {
        s->beginGroup(QLatin1String(CommonGroup));
        const QString p = m_kind.layoutPrefix;
        const QVariant bar = s->value(p + QStringLiteral("Splitter Position"));
        if (bar.isValid())
            setSplitterPosition(bar.toInt());
        for (int n = 0; n < 5; ++n) {
            const QString field =
                s->value(p + QStringLiteral("DBColumn Field %1").arg(n)).toString();
            for (int from = 0; from < m_columns.size(); ++from) {
                if (!field.isEmpty() && m_columns[from].field == field)
                    m_columns.move(from, n);
            }
            const QVariant width = s->value(p + QStringLiteral("DBColumn Width %1").arg(n));
            if (width.isValid())
                m_columns[n].width = width.toInt();
        }
        sortState = s->value(m_kind.sortValue, 0).toInt();
        s->endGroup();
    }
    FormActivate();
    fillList();
    if (sortState != 0)
        m_model->applySortState(sortState);
    selectRow(0);
}

void MailboxWindow::setSplitterPosition(int position) {
    // Laid out first: a splitter scales sizes given to it to what it has.
    layout()->activate();
    const QList<int> sizes = RzSplitter1->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    RzSplitter1->setSizes({position, qMax(1, total - position)});
}

void MailboxWindow::done(int result) {
    if (m_host.sending)
        return; // closing is refused while a send runs
    FormClose();
    QDialog::done(result);
}

void MailboxWindow::closeEvent(QCloseEvent* event) {
    if (m_host.sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MailboxWindow::FormClose() {
    QSettings* s = m_host.settings;
    if (!s || !s->childGroups().contains(QLatin1String(CommonGroup)))
        return;
    s->beginGroup(QLatin1String(CommonGroup));
    const QString p = m_kind.layoutPrefix;
    s->setValue(p + QStringLiteral("Splitter Position"), RzSplitter1->sizes().value(0));
    for (int n = 0; n < 5; ++n) {
        m_columns[n].width = StringGrid1->columnWidth(n);
        s->setValue(p + QStringLiteral("DBColumn Width %1").arg(n), m_columns[n].width);
        s->setValue(p + QStringLiteral("DBColumn Field %1").arg(n), m_columns[n].field);
    }
    s->setValue(m_kind.sortValue, m_model->sortState());
    s->endGroup();
}

bool MailboxWindow::FormActivate() {
    RzProgressBar1->setValue(0);
    if (takeSettings())
        return true;
    m_host.prompter.error(QStringLiteral("Enter SMTP server name."));
    return false;
}

bool MailboxWindow::takeSettings() {
    const EmailAccount account = m_host.account ? m_host.account() : EmailAccount();
    if (account.SMTPServer.trimmed().isEmpty())
        return false;
    SmtpSettings settings;
    settings.host = account.SMTPServer.trimmed();
    settings.port = account.SMTPPort;
    settings.security = account.SMTPSecurity;
    settings.authenticate = account.SMTPAuthenticate;
    settings.user = account.SMTPUser;
    settings.password = account.SMTPPassword;
    settings.caFile = m_host.caFile;
    m_transport->setSettings(settings);
    return true;
}

void MailboxWindow::fillList() {
    StringGrid1->setUpdatesEnabled(false);
    m_model->fill(m_host.store, m_kind.box);
    for (int n = 0; n < 5; ++n)
        StringGrid1->setColumnWidth(n, m_columns[n].width);
    StringGrid1->setColumnHidden(MailboxModel::ID, true);
    StringGrid1->setColumnHidden(MailboxModel::DateTimeStamp, true);
    StringGrid1->setUpdatesEnabled(true);
    selectCurrent();
}

void MailboxWindow::selectRow(int row) {
    if (row < 0) {
        StringGrid1->selectionModel()->clearCurrentIndex();
        StringGrid1->clearSelection();
    } else {
        StringGrid1->setCurrentIndex(m_model->index(row, 0));
    }
    updateRecordLabel();
}

void MailboxWindow::selectCurrent() {
    selectRow(m_model->rowOf(m_model->currentId()));
}

qint64 MailboxWindow::selectedId() const {
    const QModelIndex index = StringGrid1->currentIndex();
    return index.isValid() ? m_model->idAt(index.row()) : 0;
}

void MailboxWindow::updateRecordLabel() {
    lblRecord->setText(
        QStringLiteral("%1 of %2").arg(m_model->currentNumber()).arg(m_model->messageCount()));
}

void MailboxWindow::move(int to) {
    if (m_model->messageCount() == 0 || selectedId() == 0)
        return;
    m_model->move(MailboxModel::Move(to));
    selectCurrent();
}

void MailboxWindow::bnFirstClick() {
    move(int(MailboxModel::Move::First));
}
void MailboxWindow::bnPriorClick() {
    move(int(MailboxModel::Move::Prior));
}
void MailboxWindow::bnNextClick() {
    move(int(MailboxModel::Move::Next));
}
void MailboxWindow::bnLastClick() {
    move(int(MailboxModel::Move::Last));
}

void MailboxWindow::bnDeleteClick() {
    if (m_model->messageCount() == 0 || selectedId() == 0 || m_host.sending)
        return;
    const StoreResult deleted = m_host.store.deleteMessage(m_kind.box, m_model->currentId());
    if (!deleted)
        m_host.prompter.error(deleted.error);
    fillList();
}

void MailboxWindow::StringGrid1DblClick(const QModelIndex& index) {
    const qint64 id = m_model->idAt(index.row());
    if (!id)
        return;
    m_model->setCurrentId(id);
    if (m_host.sending || !openMessage)
        return;
    openMessage(m_kind.box, id);
    fillList(); // the viewer may have changed the subject
}

bool MailboxWindow::canSend() const {
    return m_model->messageCount() > 0 && selectedId() != 0 && !bnCancel->isEnabled() &&
           !m_host.sending;
}

bool MailboxWindow::reachable() {
    const QString host = m_host.account ? m_host.account().SMTPServer.trimmed() : QString();
    const bool ok = m_host.isConnected ? m_host.isConnected(host) : IsConnected(host);
    if (!ok)
        m_host.prompter.information(QStringLiteral("You need to be connected to send emails."));
    return ok;
}

void MailboxWindow::beginSending() {
    // The account may have changed since the window showed.
    takeSettings();
    m_host.sending = true;
    bnClose->setEnabled(false);
}

void MailboxWindow::endSending() {
    m_host.sending = false;
    bnClose->setEnabled(true);
    fillList();
}

void MailboxWindow::sendingDone(bool ok, const QString& error) {
    endSending();
    if (!ok)
        m_host.prompter.error(error);
}

void MailboxWindow::bnCancelClick() {
    m_sender->cancel();
}

void MailboxWindow::bnCloseClick() {
    close();
}
