#include "viewer/MessageViewer.h"

#include "common/Prompter.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"
#include "settings/ScreenAreas.h"
#include "settings/SettingsStore.h"
#include "viewer/AttachmentListing.h"
#include "viewer/ImageWindow.h"

#include <QAction>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int Margin = 8;
constexpr int LabelHeight = 16;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int NoteItem = -1; // a list item that tells what an archive left out

QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
}

} // namespace

MessageViewer::MessageViewer(MessageStore& dm, Mailbox box, qint64 id, Prompter& prompter,
                             QWidget* parent)
    : QDialog(parent)
    , m_store(dm)
    , m_box(box)
    , m_id(id)
    , m_prompter(prompter) {
    FormCreate();
    // Sent mail is a record of what went out.
    if (box == Mailbox::Sent) {
        DBEdit1->setReadOnly(true);
        DBMemo1->setReadOnly(true);
        bnOK->hide();
    }
}

MessageViewer::~MessageViewer() {
    FormClose();
}

void MessageViewer::FormCreate() {
    setObjectName(QStringLiteral("frmEditMessage"));
    setWindowTitle(QStringLiteral("Message View"));
    setMinimumSize(300, 200);
    resize(481, 540);

    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    label(this, "Label1", QStringLiteral("Subject:"), DBEdit1);

    lvAttachments = new QListWidget(this);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setIconSize(QSize(16, 16));
    lvAttachments->setSelectionMode(QAbstractItemView::SingleSelection);
    lvAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    label(this, "Label2", QStringLiteral("Attachments:"), lvAttachments);

    PopupMenuAttachments = new QMenu(this);
    PopupMenuAttachments->setObjectName(QStringLiteral("PopupMenuAttachments"));
    Open1 = PopupMenuAttachments->addAction(QStringLiteral("Open"));
    Open1->setObjectName(QStringLiteral("Open1"));
    PopupMenuAttachments->setDefaultAction(Open1);
    SaveAs1 = PopupMenuAttachments->addAction(QStringLiteral("Save As"));
    SaveAs1->setObjectName(QStringLiteral("SaveAs1"));
    SaveAll1 = PopupMenuAttachments->addAction(QStringLiteral("Save All"));
    SaveAll1->setObjectName(QStringLiteral("SaveAll1"));

    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    label(this, "Label3", QStringLiteral("Message text:"), DBMemo1);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setWidget(new QWidget(ScrollBox1));
    lbImages = label(this, "Label4", QStringLiteral("Images:"), ScrollBox1);

    bnOK = new QPushButton(QStringLiteral("OK"), this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setEnabled(false);
    bnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));

    ArrangeTimer = new QTimer(this);
    ArrangeTimer->setObjectName(QStringLiteral("ArrangeTimer"));
    ArrangeTimer->setInterval(1000);

    m_border = 2 * ScrollBox1->frameWidth();

    connect(DBEdit1, &QLineEdit::textEdited, this, &MessageViewer::DBMemo1Change);
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, &MessageViewer::DBMemo1Change);
    connect(bnOK, &QPushButton::clicked, this, &MessageViewer::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &MessageViewer::bnCancelClick);
    connect(ArrangeTimer, &QTimer::timeout, this, &MessageViewer::ArrangeTimerTimer);
    connect(lvAttachments, &QWidget::customContextMenuRequested, this,
            &MessageViewer::lvAttachmentsMenu);
    connect(lvAttachments, &QListWidget::itemDoubleClicked, this, &MessageViewer::Open1Click);
    connect(Open1, &QAction::triggered, this, &MessageViewer::Open1Click);
    connect(SaveAs1, &QAction::triggered, this, &MessageViewer::SaveAs1Click);
    connect(SaveAll1, &QAction::triggered, this, &MessageViewer::SaveAll1Click);
    FormResize();
}

void MessageViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

void MessageViewer::done(int result) {
    FormClose();
    QDialog::done(result);
}

void MessageViewer::FormShow() {
    m_shown = true;
    restorePlacement();
    lvAttachments->clear();
    if (auto row = m_store.message(m_box, m_id)) {
        const QSignalBlocker quiet(DBMemo1);
        DBEdit1->setText(row->Subject);
        DBMemo1->setPlainText(MailMessage::bodyLines(row->Body).join(QLatin1Char('\n')));
    }
    const StoreResult result = m_store.loadMessage(m_box, m_id, Msg);
    if (!result) {
        m_prompter.error(result.error);
        m_loaded = true;
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    m_collector = std::make_unique<MessageImages>(m_limits);
    // One attachment per turn, so the window paints and answers while a
    // large archive is read.
    QTimer::singleShot(0, this, [this] { loadStep(0); });
}

void MessageViewer::loadStep(int index) {
    if (m_closed)
        return;
    if (index >= Msg.attachments.size()) {
        m_collector.reset();
        arrangeThumbnails();
        m_loaded = true;
        Q_EMIT loaded();
        return;
    }
    const MailAttachment& attachment = Msg.attachments.at(index);
    const MessageImages::Result found = m_collector->add(attachment);
    for (const ViewerImage& image : found.images)
        addThumbnail(image);
    if (!found.error.isEmpty())
        m_prompter.error(found.error);

    const QFileInfo file(attachment.storedPath);
    static QFileIconProvider icons;
    auto* item = new QListWidgetItem(
        icons.icon(file),
        AttachmentListing::itemText(attachment.fileName, file.exists() ? file.size() : 0),
        lvAttachments);
    item->setData(Qt::UserRole, index);
    for (const QString& note : found.notes) {
        auto* noteItem = new QListWidgetItem(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                             QStringLiteral("    ") + note, lvAttachments);
        noteItem->setData(Qt::UserRole, NoteItem);
        noteItem->setFlags(Qt::ItemIsEnabled);
    }
    QTimer::singleShot(0, this, [this, index] { loadStep(index + 1); });
}

void MessageViewer::addThumbnail(const ViewerImage& image) {
    auto* picture = new QLabel(ScrollBox1->widget());
    picture->setObjectName(QStringLiteral("Image%1").arg(m_images.size()));
    picture->setProperty("number", int(m_images.size()));
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap::fromImage(image.thumbnail));
    picture->setAccessibleName(image.name);
    picture->installEventFilter(this);
    picture->show();
    m_images << image;
    m_thumbnails << picture;
    if (image.fromArchive)
        m_direction = ImageWindow::Next;
}

void MessageViewer::arrangeThumbnails() {
    QList<QSize> sizes;
    for (const ViewerImage& image : std::as_const(m_images))
        sizes << image.size;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QList<QRect> rects =
        AttachmentListing::arrange(sizes, ScrollBox1->width(), m_border, scrollBar);
    int bottom = 0;
    for (int i = 0; i < rects.size(); ++i) {
        m_thumbnails[i]->setGeometry(rects[i]);
        bottom = rects[i].bottom() + 1;
    }
    ScrollBox1->widget()->resize(ScrollBox1->viewport()->width(), bottom + 5);
}

void MessageViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void MessageViewer::FormResize() {
    const int w = width(), h = height();
    const auto place = [](QWidget* widget, int x, int y, int width, int height) {
        widget->setGeometry(x, y, qMax(width, 0), qMax(height, 0));
    };
    const auto labelOf = [this](QWidget* buddy) {
        for (QLabel* l : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == buddy)
                return l;
        return static_cast<QLabel*>(nullptr);
    };
    place(labelOf(DBEdit1), Margin, Margin, w - 2 * Margin, LabelHeight);
    place(DBEdit1, Margin, Margin + LabelHeight, w - 2 * Margin, 23);
    place(labelOf(lvAttachments), Margin, 54, w - 2 * Margin, LabelHeight);
    place(lvAttachments, Margin, 54 + LabelHeight, w - 2 * Margin, 90);
    const int top = 168 + LabelHeight;
    const int bottom = h - Margin - ButtonHeight - Margin;
    const AttachmentListing::Split s = AttachmentListing::split(w, Margin, m_gap, m_rightMargin);
    place(labelOf(DBMemo1), Margin, 168, s.memoWidth, LabelHeight);
    place(DBMemo1, Margin, top, s.memoWidth, bottom - top);
    place(lbImages, s.imagesLeft, 168, s.imagesWidth, LabelHeight);
    place(ScrollBox1, s.imagesLeft, top, s.imagesWidth, bottom - top);
    place(bnCancel, w - Margin - ButtonWidth, h - Margin - ButtonHeight, ButtonWidth, ButtonHeight);
    place(bnOK, w - 2 * (Margin + ButtonWidth), h - Margin - ButtonHeight, ButtonWidth,
          ButtonHeight);
    ArrangeTimer->stop();
    ArrangeTimer->start();
}

void MessageViewer::ArrangeTimerTimer() {
    ArrangeTimer->stop();
    arrangeThumbnails();
}

bool MessageViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QVariant number = watched->property("number");
        if (number.isValid()) {
            openImage(number.toInt());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MessageViewer::openImage(int k) {
    int current = k;
    while (current >= 0 && current < m_images.size()) {
        ImageWindow window(this);
        const ViewerImage& image = m_images.at(current);
        window.setPicture(image.fullImage());
        window.setWindowTitle(AttachmentListing::imageCaption(image.name));
        window.setIndexes(current, int(m_images.size()) - 1);
        window.setDirection(m_direction);
        Q_EMIT imageWindowOpened(&window);
        window.exec();
        m_direction = window.direction();
        if (window.imageIndex() == current)
            break;
        current = window.imageIndex();
    }
}

void MessageViewer::DBMemo1Change() {
    m_editing = true;
    bnOK->setEnabled(true);
}

void MessageViewer::bnOKClick() {
    if (m_editing && m_box == Mailbox::Outbox) {
        QString body;
        for (const QString& line : MailMessage::bodyLines(DBMemo1->toPlainText()))
            body += line + QStringLiteral("\r\n");
        const StoreResult saved = m_store.updateMessage(m_box, m_id, DBEdit1->text(), body);
        if (!saved) {
            // The edit stays in the window rather than being lost.
            m_prompter.error(saved.error);
            return;
        }
    }
    accept();
}

void MessageViewer::bnCancelClick() {
    m_editing = false;
    reject();
}

void MessageViewer::lvAttachmentsMenu(const QPoint& at) {
    // Offered only over an attachment.
    QListWidgetItem* item = lvAttachments->itemAt(at);
    if (!item || item->data(Qt::UserRole).toInt() == NoteItem)
        return;
    lvAttachments->setCurrentItem(item);
    PopupMenuAttachments->popup(lvAttachments->viewport()->mapToGlobal(at));
}

int MessageViewer::selectedAttachment() const {
    const QListWidgetItem* item = lvAttachments->currentItem();
    if (!item || !item->isSelected())
        return -1;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < Msg.attachments.size() ? index : -1;
}

void MessageViewer::Open1Click() {
    const int index = selectedAttachment();
    if (index < 0)
        return;
    const QUrl file = QUrl::fromLocalFile(Msg.attachments.at(index).storedPath);
    if (m_shell) {
        m_shell->open(file);
    } else {
        XdgDesktopShell shell;
        shell.open(file);
    }
}

QString MessageViewer::saveFolder() const {
    const QString last = m_prefs ? m_prefs->DefaultSaveFolder : m_lastFolder;
    if (!last.isEmpty())
        return last;
    if (m_prefs && !m_prefs->PVFolder.isEmpty())
        return m_prefs->PVFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void MessageViewer::rememberFolder(const QString& folder) {
    m_lastFolder = folder;
    if (m_prefs)
        m_prefs->DefaultSaveFolder = folder;
}

void MessageViewer::SaveAs1Click() {
    const int index = selectedAttachment();
    if (index < 0)
        return;
    const MailAttachment& attachment = Msg.attachments.at(index);
    const QString path = m_prompter.saveFileName(
        QStringLiteral("Save image to file"), saveFolder(),
        AttachmentListing::safeFileName(attachment.fileName), QStringLiteral("Attachement (*.*)"));
    if (path.isEmpty())
        return;
    rememberFolder(QFileInfo(path).absolutePath());
    QString why;
    if (!AttachmentListing::copyReplacing(attachment.storedPath, path, &why))
        m_prompter.error(QStringLiteral("Unable to save \"%1\".\r%2").arg(path, why));
}

void MessageViewer::SaveAll1Click() {
    QString folder =
        m_prompter.folderName(QStringLiteral("Select folder to save the files to"), saveFolder())
            .trimmed();
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    rememberFolder(folder);
    for (const MailAttachment& attachment : std::as_const(Msg.attachments)) {
        // Only the name part: a stored "../x" or "/etc/x" lands in the folder.
        const QString target = folder + AttachmentListing::safeFileName(attachment.fileName);
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) {
            const Prompter::Answer answer = m_prompter.confirm(
                AttachmentListing::replaceQuestion(target), Prompter::Buttons::YesNoCancel);
            if (answer == Prompter::Answer::Cancel)
                return;
            if (answer != Prompter::Answer::Yes)
                continue;
        }
        QString why;
        if (!AttachmentListing::copyReplacing(attachment.storedPath, target, &why))
            m_prompter.error(QStringLiteral("Unable to save \"%1\".\r%2").arg(target, why));
    }
}

void MessageViewer::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    ArrangeTimer->stop();
    savePlacement();
    Msg.clearAttachments();
}

void MessageViewer::restorePlacement() {
    if (!m_settings)
        return;
    if (auto placement = m_settings->placement(QLatin1String(PlacementName)))
        setGeometry(SettingsStore::placeOnScreens(placement->rect, ScreenAreas::screens()));
}

void MessageViewer::savePlacement() {
    if (!m_settings || !m_shown)
        return;
    WindowPlacement placement;
    placement.rect = geometry();
    m_settings->savePlacement(QLatin1String(PlacementName), placement,
                              ScreenAreas::desktop(placement.rect));
}
