/*
 * Shows one stored message with its subject, body, attachment list and a column of thumbnails.
 * Only an Outbox message's edits are written back, and attachments can be opened or saved. The
 * first show loads the message and starts an ImageLoader, whose signals add each thumbnail, insert
 * notes under their attachment and finally arrange the column. A resize lays the controls out at
 * once and re-arranges the thumbnails a second after the last resize. closeDown stops the loader
 * before the attachments' stored copies are cleared.
 */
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

#include <cmath>

namespace {

constexpr int Margin = 8;
constexpr int LabelHeight = 16;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int NoteItem = -1; // a list item that tells what an archive left out

// An empty size stands for a picture listed by its name.
QSize shownSize(const ViewerImage& image) {
    return image.thumbnail.isNull() ? QSize() : image.size;
}

// Creates a label for buddy and gives buddy the label's text as its accessible name;
// layOutControls later finds the labels again through their buddies.
QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
}

} // namespace

MessageViewer::MessageViewer(MessageStore& store, Mailbox box, qint64 id, Prompter& prompter,
                             QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_box(box)
    , m_id(id)
    , m_prompter(prompter) {
    createControls();
    // Sent mail is a record of what went out.
    if (box == Mailbox::Sent) {
        m_subjectEdit->setReadOnly(true);
        m_bodyEdit->setReadOnly(true);
        // With OK hidden, Cancel is the only button left.
        m_okButton->hide();
    }
}

MessageViewer::~MessageViewer() {
    // closeDown guards itself, so running it here after done() has no further effect.
    closeDown();
}

void MessageViewer::createControls() {
    setObjectName(QStringLiteral("frmEditMessage"));
    setWindowTitle(QStringLiteral("Message View"));
    setMinimumSize(300, 200);
    resize(481, 540);

    m_subjectEdit = new QLineEdit(this);
    m_subjectEdit->setObjectName(QStringLiteral("DBEdit1"));
    label(this, "Label1", QStringLiteral("Subject:"), m_subjectEdit);

    m_attachmentList = new QListWidget(this);
    m_attachmentList->setObjectName(QStringLiteral("lvAttachments"));
    m_attachmentList->setIconSize(QSize(16, 16));
    m_attachmentList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_attachmentList->setContextMenuPolicy(Qt::CustomContextMenu);
    label(this, "Label2", QStringLiteral("Attachments:"), m_attachmentList);

    m_attachmentMenu = new QMenu(this);
    m_attachmentMenu->setObjectName(QStringLiteral("PopupMenuAttachments"));
    m_openAction = m_attachmentMenu->addAction(QStringLiteral("Open"));
    m_openAction->setObjectName(QStringLiteral("Open1"));
    m_attachmentMenu->setDefaultAction(m_openAction);
    m_saveAsAction = m_attachmentMenu->addAction(QStringLiteral("Save As"));
    m_saveAsAction->setObjectName(QStringLiteral("SaveAs1"));
    m_saveAllAction = m_attachmentMenu->addAction(QStringLiteral("Save All"));
    m_saveAllAction->setObjectName(QStringLiteral("SaveAll1"));

    m_bodyEdit = new QPlainTextEdit(this);
    m_bodyEdit->setObjectName(QStringLiteral("DBMemo1"));
    m_bodyEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    label(this, "Label3", QStringLiteral("Message text:"), m_bodyEdit);

    m_thumbnailArea = new QScrollArea(this);
    m_thumbnailArea->setObjectName(QStringLiteral("ScrollBox1"));
    m_thumbnailArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_thumbnailArea->setWidget(new QWidget(m_thumbnailArea));
    m_imagesLabel = label(this, "Label4", QStringLiteral("Images:"), m_thumbnailArea);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("bnOK"));
    // OK stays disabled until markEdited sees a change.
    m_okButton->setEnabled(false);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("bnCancel"));

    m_arrangeTimer = new QTimer(this);
    m_arrangeTimer->setObjectName(QStringLiteral("ArrangeTimer"));
    m_arrangeTimer->setInterval(1000);

    m_loader = new ImageLoader(this);

    // Both sides of the frame, which arrange subtracts from the column width.
    m_border = 2 * m_thumbnailArea->frameWidth();

    connect(m_subjectEdit, &QLineEdit::textEdited, this, &MessageViewer::markEdited);
    connect(m_bodyEdit, &QPlainTextEdit::textChanged, this, &MessageViewer::markEdited);
    connect(m_okButton, &QPushButton::clicked, this, &MessageViewer::saveAndAccept);
    connect(m_cancelButton, &QPushButton::clicked, this, &MessageViewer::discardAndReject);
    connect(m_arrangeTimer, &QTimer::timeout, this, &MessageViewer::arrangeAfterResize);
    connect(m_attachmentList, &QWidget::customContextMenuRequested, this,
            &MessageViewer::showAttachmentMenu);
    connect(m_attachmentList, &QListWidget::itemDoubleClicked, this,
            &MessageViewer::openAttachment);
    connect(m_openAction, &QAction::triggered, this, &MessageViewer::openAttachment);
    connect(m_saveAsAction, &QAction::triggered, this, &MessageViewer::saveAttachmentAs);
    connect(m_saveAllAction, &QAction::triggered, this, &MessageViewer::saveAllAttachments);
    connect(m_loader, &ImageLoader::imageRead, this, &MessageViewer::addThumbnail);
    connect(m_loader, &ImageLoader::attachmentRead, this, &MessageViewer::addNotes);
    connect(m_loader, &ImageLoader::finished, this, &MessageViewer::finishLoading);
    layOutControls();
}

void MessageViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loading happens on the first show only; startLoading sets m_shown, so hiding and showing
    // again keeps what was read.
    if (!m_shown)
        startLoading();
}

void MessageViewer::done(int result) {
    // Stops the worker and removes the stored copies before the dialog closes, on accept and
    // reject alike.
    closeDown();
    QDialog::done(result);
}

void MessageViewer::startLoading() {
    m_shown = true;
    restorePlacement();
    m_attachmentList->clear();
    if (auto row = m_store.message(m_box, m_id)) {
        // The blocker keeps setPlainText from firing textChanged, which would mark the message
        // edited and enable OK. setText needs no blocker, because markEdited listens to
        // textEdited, which programmatic changes do not emit.
        const QSignalBlocker quiet(m_bodyEdit);
        m_subjectEdit->setText(row->Subject);
        m_bodyEdit->setPlainText(MailMessage::bodyLines(row->Body).join(QLatin1Char('\n')));
    }
    const StoreResult result = m_store.loadMessage(m_box, m_id, m_message);
    if (!result) {
        m_prompter.error(result.error);
        m_loaded = true;
        // The error is shown, and the rejection runs from the event loop after showEvent has
        // returned rather than inside it.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    static QFileIconProvider icons;
    for (int index = 0; index < m_message.attachments.size(); ++index) {
        const MailAttachment& attachment = m_message.attachments.at(index);
        const QFileInfo file(attachment.storedPath);
        auto* item = new QListWidgetItem(
            icons.icon(file),
            AttachmentListing::itemText(attachment.fileName, file.exists() ? file.size() : 0),
            m_attachmentList);
        // Each item keeps its attachment's index, because note rows inserted later shift row
        // numbers away from attachment indexes.
        item->setData(Qt::UserRole, index);
    }
    // Thumbnails are made at the width the window shows them.
    m_loader->start(m_message.attachments,
                    {.limits = m_limits, .thumbnailWidth = thumbnailWidth(), .budget = m_budget});
}

void MessageViewer::finishLoading() {
    // All images are in, so the column is laid out once more from the final list.
    arrangeThumbnails();
    m_loaded = true;
    Q_EMIT loaded();
}

void MessageViewer::addNotes(int index, const QStringList& notes, const QString& error) {
    if (!error.isEmpty())
        m_prompter.error(error);
    // Under the attachment they belong to, before the next one.
    int row = m_attachmentList->count();
    // Example: notes for attachment 1 go just above the row holding index 2. For the last
    // attachment no such row exists, so its notes are appended at the end.
    for (int r = 0; r < m_attachmentList->count(); ++r)
        if (m_attachmentList->item(r)->data(Qt::UserRole).toInt() == index + 1)
            row = r;
    for (const QString& note : notes) {
        auto* noteItem = new QListWidgetItem(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                             QStringLiteral("    ") + note);
        noteItem->setData(Qt::UserRole, NoteItem);
        // A note row is enabled but not selectable, and is tagged NoteItem so the menu and
        // selectedAttachment ignore it.
        noteItem->setFlags(Qt::ItemIsEnabled);
        m_attachmentList->insertItem(row++, noteItem);
    }
}

void MessageViewer::addThumbnail(const ViewerImage& image) {
    auto* picture = new QLabel(m_thumbnailArea->widget());
    picture->setObjectName(QStringLiteral("Image%1").arg(m_images.size()));
    // The number property is the image's position in m_images; eventFilter opens that image on a
    // double-click.
    picture->setProperty("number", int(m_images.size()));
    if (image.thumbnail.isNull()) {
        // Left to its name by the memory budget; it still opens.
        picture->setText(image.name);
        picture->setToolTip(image.name);
    } else {
        picture->setScaledContents(true);
        picture->setPixmap(QPixmap::fromImage(image.thumbnail));
    }
    picture->setAccessibleName(image.name);
    picture->installEventFilter(this);
    // Placed under the ones before; arranged anew when the window's size
    // changes.
    const QRect rect =
        thumbnailRects({shownSize(image)}).value(0).translated(0, m_thumbnailsBottom);
    // arrange places a single size at top 5, so shifting it by the previous bottom leaves 5 pixels
    // between thumbnails. Example: with the column empty, a 172x129 thumbnail spans rows 5 to 133,
    // the bottom becomes 134, and the next thumbnail starts at 139.
    picture->setGeometry(rect);
    m_thumbnailsBottom = rect.bottom() + 1;
    // The contents widget is kept 5 pixels taller than the last thumbnail, so the scroll range
    // reaches below it.
    m_thumbnailArea->widget()->resize(m_thumbnailArea->viewport()->width(), m_thumbnailsBottom + 5);
    picture->show();
    m_images << image;
    m_thumbnails << picture;
    // A picture from an archive makes Next the direction the image window starts stepping in.
    if (image.fromArchive)
        m_direction = ImageWindow::Next;
}

int MessageViewer::thumbnailWidth() const {
    // A 1x1 size is not empty, so its rect has the column's full thumbnail width. That width is
    // scaled to device pixels and rounded up: 172 at a ratio of 1.5 gives 258.
    return int(std::ceil(thumbnailRects({QSize(1, 1)}).value(0).width() * devicePixelRatioF()));
}

QList<QRect> MessageViewer::thumbnailRects(const QList<QSize>& sizes) const {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Name rows are one font line high plus 4.
    return AttachmentListing::arrange(sizes, m_thumbnailArea->width(), m_border, scrollBar,
                                      fontMetrics().height() + 4);
}

void MessageViewer::arrangeThumbnails() {
    QList<QSize> sizes;
    for (const ViewerImage& image : std::as_const(m_images))
        sizes << shownSize(image);
    const QList<QRect> rects = thumbnailRects(sizes);
    // Rebuilt from the top; m_thumbnails and m_images stay index for index because addThumbnail
    // appends to both.
    m_thumbnailsBottom = 0;
    for (int i = 0; i < rects.size(); ++i) {
        m_thumbnails[i]->setGeometry(rects[i]);
        m_thumbnailsBottom = rects[i].bottom() + 1;
    }
    m_thumbnailArea->widget()->resize(m_thumbnailArea->viewport()->width(), m_thumbnailsBottom + 5);
}

void MessageViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layOutControls();
}

void MessageViewer::layOutControls() {
    const int w = width(), h = height();
    // Negative sizes from a small window are clamped to zero.
    const auto place = [](QWidget* widget, int x, int y, int width, int height) {
        widget->setGeometry(x, y, qMax(width, 0), qMax(height, 0));
    };
    const auto labelOf = [this](QWidget* buddy) {
        for (QLabel* l : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == buddy)
                return l;
        return static_cast<QLabel*>(nullptr);
    };
    place(labelOf(m_subjectEdit), Margin, Margin, w - 2 * Margin, LabelHeight);
    place(m_subjectEdit, Margin, Margin + LabelHeight, w - 2 * Margin, 23);
    place(labelOf(m_attachmentList), Margin, 54, w - 2 * Margin, LabelHeight);
    place(m_attachmentList, Margin, 54 + LabelHeight, w - 2 * Margin, 90);
    // The rows are fixed: the subject at the top, the attachments from 54, and the memo and
    // thumbnails from 168 below their labels. Both fill down to a margin above the buttons.
    const int top = 168 + LabelHeight;
    const int bottom = h - Margin - ButtonHeight - Margin;
    const AttachmentListing::Split s = AttachmentListing::split(w, Margin, m_gap, m_rightMargin);
    place(labelOf(m_bodyEdit), Margin, 168, s.memoWidth, LabelHeight);
    place(m_bodyEdit, Margin, top, s.memoWidth, bottom - top);
    place(m_imagesLabel, s.imagesLeft, 168, s.imagesWidth, LabelHeight);
    place(m_thumbnailArea, s.imagesLeft, top, s.imagesWidth, bottom - top);
    place(m_cancelButton, w - Margin - ButtonWidth, h - Margin - ButtonHeight, ButtonWidth,
          ButtonHeight);
    // OK sits left of Cancel, one button width and one margin further in.
    place(m_okButton, w - 2 * (Margin + ButtonWidth), h - Margin - ButtonHeight, ButtonWidth,
          ButtonHeight);
    m_arrangeTimer->stop();
    // Restarting the timer delays the thumbnail re-arrangement until a second passes without
    // another resize.
    m_arrangeTimer->start();
}

void MessageViewer::arrangeAfterResize() {
    // The timer repeats unless stopped, so stopping it here makes each restart fire once.
    m_arrangeTimer->stop();
    arrangeThumbnails();
}

bool MessageViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QVariant number = watched->property("number");
        // Only thumbnail labels carry a number property; any other watched object falls through to
        // the base handling.
        if (number.isValid()) {
            openImage(number.toInt());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MessageViewer::openImage(int k) {
    int current = k;
    // Each window is modal. A step closes it with a new index, and the loop opens the next window
    // with the direction carried across. Closing without a step leaves the index unchanged and
    // ends the loop.
    while (current >= 0 && current < m_images.size()) {
        ImageWindow window(this);
        const ViewerImage& image = m_images.at(current);
        // The full picture is decoded anew for each window, from the file or from the archive.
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

void MessageViewer::markEdited() {
    m_editing = true;
    m_okButton->setEnabled(true);
}

void MessageViewer::saveAndAccept() {
    // Only Outbox edits are written; in any other box OK just closes the dialog.
    if (m_editing && m_box == Mailbox::Outbox) {
        QString body;
        // Every line, the last one included, ends with CR LF: two lines "a" and "b" are stored as
        // a, CR LF, b, CR LF.
        for (const QString& line : MailMessage::bodyLines(m_bodyEdit->toPlainText()))
            body += line + QStringLiteral("\r\n");
        const StoreResult saved = m_store.updateMessage(m_box, m_id, m_subjectEdit->text(), body);
        if (!saved) {
            // The edit stays in the window rather than being lost.
            m_prompter.error(saved.error);
            return;
        }
    }
    accept();
}

void MessageViewer::discardAndReject() {
    // Clearing the flag marks the edit as dropped before the dialog closes.
    m_editing = false;
    reject();
}

void MessageViewer::showAttachmentMenu(const QPoint& at) {
    // Offered only over an attachment.
    QListWidgetItem* item = m_attachmentList->itemAt(at);
    // Note rows and empty space give no menu.
    if (!item || item->data(Qt::UserRole).toInt() == NoteItem)
        return;
    // The clicked row is made current, so the menu's actions reach it through selectedAttachment.
    m_attachmentList->setCurrentItem(item);
    m_attachmentMenu->popup(m_attachmentList->viewport()->mapToGlobal(at));
}

int MessageViewer::selectedAttachment() const {
    const QListWidgetItem* item = m_attachmentList->currentItem();
    // Returns -1 when nothing is selected or the row is a note.
    if (!item || !item->isSelected())
        return -1;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < m_message.attachments.size() ? index : -1;
}

void MessageViewer::openAttachment() {
    const int index = selectedAttachment();
    if (index < 0)
        return;
    const QUrl file = QUrl::fromLocalFile(m_message.attachments.at(index).storedPath);
    // An injected shell is used when one is set; otherwise a local XdgDesktopShell opens the file.
    if (m_shell) {
        m_shell->open(file);
    } else {
        XdgDesktopShell shell;
        shell.open(file);
    }
}

QString MessageViewer::saveFolder() const {
    // The search order is the remembered save folder (taken from preferences when present), then
    // PVFolder, then the user's Documents location.
    const QString last = m_prefs ? m_prefs->DefaultSaveFolder : m_lastFolder;
    if (!last.isEmpty())
        return last;
    if (m_prefs && !m_prefs->PVFolder.isEmpty())
        return m_prefs->PVFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void MessageViewer::rememberFolder(const QString& folder) {
    m_lastFolder = folder;
    // The folder is kept both locally and in preferences, so the next save starts there.
    if (m_prefs)
        m_prefs->DefaultSaveFolder = folder;
}

void MessageViewer::saveAttachmentAs() {
    const int index = selectedAttachment();
    if (index < 0)
        return;
    const MailAttachment& attachment = m_message.attachments.at(index);
    const QString path = m_prompter.saveFileName(
        QStringLiteral("Save image to file"), saveFolder(),
        AttachmentListing::safeFileName(attachment.fileName), QStringLiteral("Attachement (*.*)"));
    // An empty path ends the action without remembering a folder.
    if (path.isEmpty())
        return;
    rememberFolder(QFileInfo(path).absolutePath());
    QString why;
    // copyReplacing leaves an existing file intact if the copy fails part-way; the reason is shown
    // together with the path.
    if (!AttachmentListing::copyReplacing(attachment.storedPath, path, &why))
        m_prompter.error(QStringLiteral("Unable to save \"%1\".\r%2").arg(path, why));
}

void MessageViewer::saveAllAttachments() {
    QString folder =
        m_prompter.folderName(QStringLiteral("Select folder to save the files to"), saveFolder())
            .trimmed();
    if (folder.isEmpty())
        return;
    // Ensures the separator before each appended file name.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    rememberFolder(folder);
    for (const MailAttachment& attachment : std::as_const(m_message.attachments)) {
        // Only the name part: a stored "../x" or "/etc/x" lands in the folder.
        const QString target = folder + AttachmentListing::safeFileName(attachment.fileName);
        const QFileInfo existing(target);
        // isSymLink also catches a dangling link, which exists() reports as absent.
        if (existing.exists() || existing.isSymLink()) {
            const Prompter::Answer answer = m_prompter.confirm(
                AttachmentListing::replaceQuestion(target), Prompter::Buttons::YesNoCancel);
            // Cancel ends the whole Save All, while any answer other than Yes skips just this
            // attachment.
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

void MessageViewer::closeDown() {
    // Runs once, whether reached from done() or from the destructor.
    if (m_closed)
        return;
    m_closed = true;
    m_arrangeTimer->stop();
    // The worker reads the attachments' copies removed below.
    m_loader->stop();
    // The placement is saved before the attachments are cleared, and only once the window has been
    // shown.
    savePlacement();
    m_message.clearAttachments();
}

void MessageViewer::restorePlacement() {
    if (!m_settings)
        return;
    // The stored rectangle is fitted to the current screens before it is applied.
    if (auto placement = m_settings->placement(QLatin1String(PlacementName)))
        setGeometry(SettingsStore::placeOnScreens(placement->rect, ScreenAreas::screens()));
}

void MessageViewer::savePlacement() {
    // Nothing is saved before the first show.
    if (!m_settings || !m_shown)
        return;
    WindowPlacement placement;
    placement.rect = geometry();
    m_settings->savePlacement(QLatin1String(PlacementName), placement,
                              ScreenAreas::desktop(placement.rect));
}
