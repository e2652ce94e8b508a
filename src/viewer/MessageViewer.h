#pragma once

#include "mail/MailMessage.h"
#include "store/MessageStore.h"
#include "viewer/ImageLoader.h"
#include "viewer/MessageImages.h"

#include <QDialog>
#include <QList>

class DesktopShell;
class Prompter;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class SettingsStore;
struct Preferences;

// "Message View": a stored message's subject, attachments, body and the
// thumbnails of its pictures.  Subject and body are saved only for a
// message of the Outbox; from Sent Items they are read-only and OK is not
// shown.  Stored attachments exist as temporary copies while the window is
// open and are removed when it closes.
class MessageViewer : public QDialog {
    Q_OBJECT
public:
    static constexpr char PlacementName[] = "MessageView";

    MessageViewer(MessageStore& store, Mailbox box, qint64 id, Prompter& prompter,
                  QWidget* parent = nullptr);
    ~MessageViewer() override;

    // What the window uses when given: the window-position store, the
    // preferences that hold the folder used last for saving, and the
    // desktop that opens attachments.  Without them the position is not
    // kept, the folder is remembered only while the window is open, and
    // the desktop's default opener is used.
    void setSettingsStore(SettingsStore* store) { m_settings = store; }
    void setPreferences(Preferences* prefs) { m_prefs = prefs; }
    void setDesktopShell(DesktopShell* shell) { m_shell = shell; }
    // Caps of unpacking archives in memory, for one message.
    void setLimits(const ZipReader::Limits& limits) { m_limits = limits; }
    // The memory the thumbnails of one message may take.
    void setThumbnailBudget(qint64 bytes) { m_budget = bytes; }
    // Tests hold the reading of the pictures here (see ImageLoader).
    void setLoaderPace(ImageLoader::Pace pace) { m_loader->setPace(std::move(pace)); }

    // The pictures are read in a worker thread; the window answers and
    // can be closed meanwhile, which ends the reading.
    bool isLoaded() const { return m_loaded; }
    const MailMessage& message() const { return m_message; }
    int imageCount() const { return int(m_images.size()); }
    const ViewerImage& image(int k) const { return m_images.at(k); }
    int imageDirection() const { return m_direction; }
    // Opens the image window on picture k and steps on from there.
    void openImage(int k);

Q_SIGNALS:
    void loaded();
    // The image window is about to be shown modally (tests answer it).
    void imageWindowOpened(QDialog* window);

public Q_SLOTS:
    // The commands of the attachment list's menu, on the selected one.
    void openAttachment();
    void saveAttachmentAs();
    void saveAllAttachments();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void startLoading();
    void layOutControls();
    void arrangeAfterResize();
    void markEdited();
    void saveAndAccept();
    void discardAndReject();
    void closeDown();
    void addThumbnail(const ViewerImage& image);
    void addNotes(int index, const QStringList& notes, const QString& error);
    void finishLoading();
    int thumbnailWidth() const;
    QList<QRect> thumbnailRects(const QList<QSize>& sizes) const;
    void arrangeThumbnails();
    void showAttachmentMenu(const QPoint& at);
    int selectedAttachment() const;
    QString saveFolder() const;
    void rememberFolder(const QString& folder);
    void restorePlacement();
    void savePlacement();

    MessageStore& m_store;
    Mailbox m_box;
    qint64 m_id;
    Prompter& m_prompter;
    SettingsStore* m_settings = nullptr;
    Preferences* m_prefs = nullptr;
    DesktopShell* m_shell = nullptr;
    ZipReader::Limits m_limits;
    qint64 m_budget = MessageImages::DefaultBudget;

    MailMessage m_message;
    ImageLoader* m_loader = nullptr;
    QList<ViewerImage> m_images;
    QList<QLabel*> m_thumbnails;
    int m_thumbnailsBottom = 0;
    int m_direction = 1; // ImageWindow::Previous
    bool m_shown = false;
    bool m_loaded = false;
    bool m_closed = false;
    bool m_editing = false;
    QString m_lastFolder;

    QLineEdit* m_subjectEdit = nullptr;
    QListWidget* m_attachmentList = nullptr;
    QMenu* m_attachmentMenu = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_saveAllAction = nullptr;
    QPlainTextEdit* m_bodyEdit = nullptr;
    QLabel* m_imagesLabel = nullptr;
    QScrollArea* m_thumbnailArea = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTimer* m_arrangeTimer = nullptr;
    int m_border = 0;
    int m_gap = 8;
    int m_rightMargin = 8;
};
