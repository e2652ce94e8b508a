/*
 * Every change to the tabs goes through this class. addImageTab() builds a tab, attaches it to the
 * comment editor and loads or takes its picture, and destroyTab() undoes each of those steps.
 * followCurrentPage() works out m_current from the page index and tells the editor and the
 * listeners. Page changes made while tabs are added or removed run with the page control's signals
 * blocked, and followCurrentPage() runs once the list is consistent again. PictureMemory counts
 * the bytes each tab's picture holds: they are booked on load or capture and released on destroy.
 * Saving, renaming and copying use each tab's backing file, and SessionFiles tells the user's own
 * files from the files of this run.
 */
#include "app/ImageTabs.h"

#include "app/CommentEditing.h"
#include "app/MainState.h"
#include "app/ShutdownSequence.h"
#include "common/Prompter.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "document/PictureTransfer.h"
#include "document/TabFiles.h"
#include "settings/Preferences.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

// The first entry lists every readable extension, so one choice shows all of them.
const QString OpenFilter = QStringLiteral(
    "All files (*.pv *.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff);;Pictavo Files (*.pv);;"
    "PNG Files (*.png);;JPEG Files (*.jpg *.jpeg);;BMP Files (*.bmp);;GIF Files (*.gif);;"
    "WebP Files (*.webp);;TIFF Files (*.tif *.tiff)");
// The document comes first, as it keeps the comments editable; of the
// exports PNG leads, as it keeps every pixel.
const QString SaveFilter = QStringLiteral("Pictavo Files (*.pv);;PNG Files (*.png);;"
                                          "JPEG Files (*.jpg);;BMP Files (*.bmp);;"
                                          "WebP Files (*.webp)");

} // namespace

ImageTabs::ImageTabs(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    connect(m_host.pages, &QTabWidget::currentChanged, this, [this] { followCurrentPage(); });
    // The tab bar passes a page index, not a tab index; renameTab() ignores page 0.
    connect(m_host.pages, &QTabWidget::tabBarDoubleClicked, this, &ImageTabs::renameTab);
}

ImageTabs::~ImageTabs() {
    // Tabs first: they take their pages and rows with them, and no page
    // change may run on a half-destroyed window.
    const QSignalBlocker quiet(m_host.pages);
    m_current = nullptr;
    qDeleteAll(std::exchange(m_tabs, {}));
    // The clipboard folder is made only when there is a temp folder. It is removed here so the
    // last copied file does not outlive the program.
    if (!m_host.tempFolder.isEmpty())
        QDir(clipboardFolder()).removeRecursively();
}

// Paths are compared as exact strings and the first match wins, so callers pass absolute paths, as
// openFiles() does.
int ImageTabs::indexOfFile(const QString& path) const {
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->backingFile() == path)
            return i;
    }
    return -1;
}

void ImageTabs::activate(int index) {
    // One is added for the "EMail" page at index 0.
    m_host.pages->setCurrentIndex(index + 1);
}

bool ImageTabs::addImageTab(const QString& path) {
    return addImageTab(path, QImage());
}

bool ImageTabs::addImageTab(const QString& path, const QImage& written) {
    CommentEditing& editing = *m_host.editing;
    editing.pageChanged(); // the new tab starts with nothing selected
    auto* tab = new ImageTab(m_host.pages, this);
    tab->setDrawingDefaults(m_host.prefs.look);
    editing.attach(tab);
    m_tabs.append(tab);
    // m_current is set before the page is shown, so the currentTabChanged emitted below already
    // reports the new tab.
    m_current = tab;
    {
        // The page change that activating the page causes runs once the
        // tab is complete, below.
        const QSignalBlocker quiet(m_host.pages);
        m_host.pages->setCurrentWidget(tab->page());
    }
    Q_EMIT currentTabChanged();
    // The caption comes from the file name alone; the full path stays as the backing file.
    tab->setCaption(ImageFiles::displayNameOf(QFileInfo(path).fileName()));
    tab->setBackingFile(path);

    QString why;
    if (!written.isNull()) {
        tab->setPicture(written);
        // Already in memory: counted, even past the limit, never refused.
        m_memory.hold(static_cast<AnnotatedImage*>(tab),
                      AnnotatedImage::pictureBytes(written, false));
    } else if (!tab->loadImageFile(path, &why, m_memory)) {
        // The failed tab is the current page, so it is removed through deleteCurrentTab, silently,
        // without asking.
        deleteCurrentTab(true);
        m_host.prompter.error(QStringLiteral("Unable to load \"%1\".\r%2").arg(path, why));
        return false;
    }
    // With signals blocked during setCurrentWidget, this is the first time listeners hear the new
    // count and page. Since m_current already is the new tab, the editor is not told again here.
    followCurrentPage();
    Q_EMIT tabAdded();
    return true;
}

// pagesChanged is emitted on every call, but the editor and currentTabChanged only when the tab
// changes. With 3 tabs on page 2, for example, m_current becomes m_tabs[1]; page 0, or a page past
// the last, gives null.
void ImageTabs::followCurrentPage() {
    const int n = count();
    const int page = m_host.pages->currentIndex();
    Q_EMIT pagesChanged(n, page);

    ImageTab* before = m_current;
    m_current = page > 0 && page <= n ? m_tabs[page - 1] : nullptr;
    if (m_current != before) {
        m_host.editing->pageChanged();
        Q_EMIT currentTabChanged();
    }
    if (m_current)
        m_current->redrawComments();
}

void ImageTabs::closeCurrentTab() {
    deleteCurrentTab(false);
}

// The editor lets go of the tab first. Next the backing file is deleted from disk unless it
// belongs to the user, then the list and the memory count drop the tab, and last the object is
// deleted.
void ImageTabs::destroyTab(ImageTab* tab) {
    m_host.editing->tabClosing(tab);
    if (!m_host.files.isUsers(tab->backingFile()))
        QFile::remove(tab->backingFile());
    m_tabs.removeOne(tab);
    m_memory.release(static_cast<AnnotatedImage*>(tab));
    if (m_current == tab)
        m_current = nullptr;
    delete tab;
}

void ImageTabs::deleteCurrentTab(bool silent) {
    // The capture check and the page check apply even when `silent` is set, which skips only the
    // confirmation.
    if (m_host.busy.Capturing) {
        m_host.prompter.information(QStringLiteral("Capturing in progress.\rDelete cannot be "
                                                   "performed at this time.\rPlease try again "
                                                   "later."));
        return;
    }
    const int page = m_host.pages->currentIndex();
    if (page <= 0 || page > count())
        return;
    // The edit in place ends before the question, so the editor is not left on a tab that may be
    // deleted.
    m_host.editing->endCommentEdit();
    if (!silent &&
        m_host.prompter.confirm(QStringLiteral("Are you sure you want to delete this image?"),
                                Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    {
        const QSignalBlocker quiet(m_host.pages);
        destroyTab(m_tabs[page - 1]);
        // The tab to the right moves into the place; after the last, the
        // new last; with none left, the "EMail" page.
        m_host.pages->setCurrentIndex(qMin(page, count()));
    }
    followCurrentPage();
}

void ImageTabs::closeAllTabs() {
    if (m_host.prompter.confirm(QStringLiteral("Are you sure you want to delete all images?"),
                                Prompter::Buttons::YesNo) == Prompter::Answer::Yes) {
        {
            const QSignalBlocker quiet(m_host.pages);
            while (!m_tabs.isEmpty())
                destroyTab(m_tabs.first());
            m_host.pages->setCurrentIndex(0);
        }
        // The signals are emitted by hand, since the blocker silenced the page change.
        m_current = nullptr;
        Q_EMIT currentTabChanged();
        Q_EMIT pagesChanged(0, 0);
    }
    // This is emitted whatever the answer was.
    Q_EMIT allTabsDeleted();
}

void ImageTabs::renameTab(int index) {
    // Page 0, the "EMail" page, and any index past the last tab do nothing.
    if (index <= 0 || index > count())
        return;
    ImageTab* tab = m_tabs[index - 1];
    const QString old = tab->caption().left(160);
    const std::optional<QString> typed =
        m_host.prompter.input(QStringLiteral("Rename"), QStringLiteral("Enter new name"), old, 160);
    // Cancelling gives nullopt, which falls back to the old caption, cut to 160 characters like
    // the input.
    QString name = TabFiles::renamedFileName(typed.value_or(old));
    if (name.isEmpty()) // nothing usable typed: the caption's own name
        name = TabFiles::renamedFileName(old);
    if (name.isEmpty())
        name = QStringLiteral("image.pvt");

    const bool users = m_host.files.isUsers(tab->backingFile());
    QString why;
    // The file moves into the temp folder. The returned path can differ from the requested one
    // when that name is taken, so the caption and the backing file use *target.
    const std::optional<QString> target = TabFiles::moveToFreeName(
        tab->backingFile(), QDir(m_host.tempFolder).filePath(name), users, &why);
    if (!target) {
        // The tab keeps its name and file: a caption without its file
        // would lose the picture at the next save or send.
        m_host.prompter.error(QStringLiteral("Unable to rename the image to \"%1\".\r%2")
                                  .arg(ImageFiles::displayNameOf(name), why));
        return;
    }
    tab->setCaption(ImageFiles::displayNameOf(*target));
    // The new name is registered as a file of this run.
    m_host.files.addRunFile(*target);
    tab->setBackingFile(*target);
}

void ImageTabs::copyImage() {
    if (!m_current)
        return;
    m_host.editing->endCommentEdit();
    copyToClipboard(m_current);
}

bool ImageTabs::addCaptureTab(const QString& path, const QImage& picture) {
    if (!addImageTab(path, picture))
        return false;
    // The clipboard gets the tab only when it was really added, so m_current is the new tab.
    if (m_host.prefs.CopyCaptureToClipboard)
        copyToClipboard(m_current);
    return true;
}

QString ImageTabs::clipboardFolder() const {
    return QDir(m_host.tempFolder).filePath(QStringLiteral("clipboard"));
}

void ImageTabs::copyToClipboard(ImageTab* tab) {
    // The whole picture with its comments, however the view shows it.  The
    // file for programs that paste files is named after the tab and holds
    // the last copy only; it goes with the program.
    QString file;
    if (!m_host.tempFolder.isEmpty()) {
        QDir folder(clipboardFolder());
        folder.removeRecursively();
        if (folder.mkpath(QStringLiteral("."))) {
            // Slashes become underscores, so the caption stays a single file name. An empty name,
            // or one that starts with a dot, gets "picture" in front; for example, ".x" becomes
            // "picture.x.png".
            QString name = tab->caption().trimmed().replace(QLatin1Char('/'), QLatin1Char('_'));
            if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
                name.prepend(QStringLiteral("picture"));
            // The name is cut to 200 characters before ".png". Without a temp folder, or if mkpath
            // fails, `file` stays empty.
            file = folder.filePath(name.left(200) + QStringLiteral(".png"));
        }
    }
    if (QMimeData* data = PictureTransfer::mimeData(tab->picture(), file))
        QGuiApplication::clipboard()->setMimeData(data);
}

QString ImageTabs::askImageToLoad() {
    return m_host.prompter.openFileName(QStringLiteral("Load image from file"), QString(),
                                        OpenFilter);
}

void ImageTabs::loadUserFile(const QString& path) {
    const BusyCursor busy;
    // The path is registered as a user file before loading, so if the load fails, destroyTab
    // treats the file as the user's and leaves it on disk.
    m_host.files.addUserFile(path);
    addImageTab(path);
}

void ImageTabs::loadImage() {
    const QString path = askImageToLoad();
    if (path.isEmpty())
        return;
    // A file that is already open is shown instead of being opened a second time.
    if (const int open = indexOfFile(path); open >= 0)
        activate(open);
    else
        loadUserFile(path);
}

void ImageTabs::openFiles(const QStringList& files) {
    // Each file is made absolute before matching, because indexOfFile compares exact paths.
    // showMainRequested comes once, after the whole list, even when the list is empty.
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        if (const int open = indexOfFile(path); open >= 0)
            m_host.pages->setCurrentWidget(m_tabs[open]->page());
        else
            loadUserFile(path);
    }
    Q_EMIT showMainRequested();
}

bool ImageTabs::saveImageFile(ImageTab* tab, const QString& path) {
    QString why;
    // The user sees one message per failure. The return after the switch covers values outside the
    // three results.
    const BusyCursor busy;
    switch (ImageFiles::saveImageFile(path, tab->picture(), m_host.prefs.JpegQuality, &why)) {
    case ImageFiles::SaveResult::Ok:
        return true;
    case ImageFiles::SaveResult::Unsupported:
        m_host.prompter.error(QStringLiteral("Unsupported File Format!"));
        return false;
    case ImageFiles::SaveResult::WriteFailed:
        m_host.prompter.error(QStringLiteral("Unable to save \"%1\".\r%2").arg(path, why));
        return false;
    }
    return false;
}

QString ImageTabs::saveFolder() const {
    const Preferences& prefs = m_host.prefs;
    // The folder last saved to, else PVFolder.
    return prefs.DefaultSaveFolder.isEmpty() ? prefs.PVFolder : prefs.DefaultSaveFolder;
}

void ImageTabs::saveCurrentTab() {
    if (!m_current)
        return;
    m_host.editing->endCommentEdit();
    // A tab opened from a document offers that document.
    const QString own = isOwnDocument(m_current->backingFile(), m_host.files.UserFiles)
                            ? m_current->backingFile()
                            : QString();
    const QString path = m_host.prompter.saveFileName(
        QStringLiteral("Save image to file"), own.isEmpty() ? saveFolder() : QFileInfo(own).path(),
        QFileInfo(own).fileName(), SaveFilter);
    if (path.isEmpty() || !saveImageFile(m_current, path))
        return;
    // This runs only after a successful write: the folder is remembered, and the path becomes a
    // user file and is taken out of this run's files, so destroyTab no longer deletes it.
    m_host.prefs.DefaultSaveFolder = QFileInfo(path).absolutePath();
    m_host.files.addUserFile(path);
    m_host.files.RunFiles.removeAll(path);
    m_current->setCaption(ImageFiles::displayNameOf(path));
    m_current->setBackingFile(path);
    m_current->markSaved();
}

void ImageTabs::saveAllTabs() {
    m_host.editing->endCommentEdit();
    QString folder =
        m_host.prompter
            .folderName(QStringLiteral("Select folder to save the files to"), saveFolder())
            .trimmed();
    // An empty or cancelled choice saves nothing.
    if (folder.isEmpty())
        return;
    // A trailing slash is added so file names can be appended directly. The folder is remembered
    // before any tab is saved, even if every save then fails.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_host.prefs.DefaultSaveFolder = folder;
    for (ImageTab* tab : std::as_const(m_tabs)) {
        // A tab opened from a document goes back into it; the others get
        // the chosen folder.
        const QString target = isOwnDocument(tab->backingFile(), m_host.files.UserFiles)
                                   ? tab->backingFile()
                                   : folder + QFileInfo(tab->backingFile()).fileName();
        // The file the save would replace is kept as "Backup of ...";
        // without its backup it is not replaced.
        QString why;
        // The backup is made of the document path for the target, not of the target itself. A
        // failure skips only this tab; the loop goes on with the next one.
        if (!TabFiles::backUp(ImageFiles::documentPathFor(target), &why)) {
            m_host.prompter.error(
                QStringLiteral("Unable to save \"%1\".\rThe file it would replace could not be "
                               "backed up: %2")
                    .arg(target, why));
            continue;
        }
        if (saveImageFile(tab, target))
            tab->markSaved();
    }
}

void ImageTabs::drawingDefaultsChanged() {
    // The new drawing defaults reach every tab's display; the active tab
    // gets them once more, since painting left its pen at the last box's.
    for (ImageTab* tab : std::as_const(m_tabs)) {
        tab->setDrawingDefaults(m_host.prefs.look);
        tab->redrawComments();
    }
    if (m_current)
        m_current->setDrawingDefaults(m_host.prefs.look);
}
