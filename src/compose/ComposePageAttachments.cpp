/*
 * Keeps the compose page's attachment list as text and shows it as a list with icons.
 * editAttachments runs the dialog on that text, or the test runner when one is set, and passes the
 * dialog's text to setAttachmentListText only when it is accepted. setAttachmentListText stores
 * the text and rebuilds the view from the paths it holds.
 */
#include "compose/AttachmentsDialog.h"
#include "compose/ComposePage.h"
#include "mail/AttachmentList.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeDatabase>

// The compose page's attachments: the dialog and the view with sizes and
// the desktop's icons.

namespace {

QIcon fileIcon(const QFileInfo& info) {
    static const QFileIconProvider provider;
    if (info.exists())
        return provider.icon(info);
    // A file that is gone still shows what kind it was.
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // Tries the MIME type's theme icon, then its generic one, then the provider's plain file icon.
    return QIcon::fromTheme(
        mime.iconName(),
        QIcon::fromTheme(mime.genericIconName(), provider.icon(QFileIconProvider::File)));
}

} // namespace

void ComposePage::editAttachments() {
    AttachmentsDialog dialog(m_host.prompter, m_attachmentListText, this);
    // Any result other than Accepted leaves the list as it was.
    const int result = m_runAttachments ? m_runAttachments(dialog) : dialog.exec();
    if (result == QDialog::Accepted)
        setAttachmentListText(dialog.listText());
}

void ComposePage::setAttachmentListText(const QString& text) {
    m_attachmentListText = text;
    refreshAttachmentView();
}

void ComposePage::refreshAttachmentView() {
    // Cleared first, so the view shows only the current text's paths, each with its full path as
    // tooltip.
    m_attachmentView->clear();
    for (const QString& path : AttachmentList::paths(m_attachmentListText)) {
        auto* item = new QListWidgetItem(fileIcon(QFileInfo(path)), AttachmentList::caption(path));
        item->setToolTip(path);
        m_attachmentView->addItem(item);
    }
}
