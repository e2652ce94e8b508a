#pragma once

#include "document/PictureMemory.h"
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class CommentEditing;
class Prompter;
class QImage;
class QTabWidget;
class ImageTab;
struct BusyFlags;
struct Preferences;
struct SessionFiles;

// The image tabs of the main window: page i + 1 of the page control holds
// tab i (page 0 is the "EMail" page).  Adding, deleting, renaming, loading,
// saving and copying tabs, and what follows a page change.
class ImageTabs : public QObject {
    Q_OBJECT
public:
    struct Host {
        Prompter& prompter;
        Preferences& prefs;
        SessionFiles& files;
        const BusyFlags& busy;
        QString tempFolder;
        QTabWidget* pages;       // the main window's page control
        CommentEditing* editing; // ends and moves the in-place editor
    };
    explicit ImageTabs(Host host, QObject* parent = nullptr);
    ~ImageTabs() override;

    int count() const { return int(m_tabs.size()); }
    ImageTab* at(int index) const { return m_tabs.value(index); }
    // The tab of the active page; null on the "EMail" page.
    ImageTab* currentTab() const { return m_current; }
    // The tab whose backing file is `path`, or -1.
    int indexOfFile(const QString& path) const;

    // Adds a tab for the file; false (and no tab) for a bad file.  A
    // capture passes the picture it has just written, so the tab need not
    // read it back.
    bool addImageTab(const QString& path, const QImage& written);
    bool addImageTab(const QString& path);
    // As addImageTab for a fresh capture, which goes on the clipboard too
    // when the preferences ask for it.
    bool addCaptureTab(const QString& path, const QImage& picture);
    // Puts the whole picture of `tab` with its comments on the clipboard
    // (PictureTransfer).
    void copyToClipboard(ImageTab* tab);
    // Writes a tab with the save dispatch; false when nothing was written
    // (the user has been told why).
    bool saveImageFile(ImageTab* tab, const QString& path);
    // Makes tab `index` the active page.
    void activate(int index);
    // Opens files given on the command line or by a later start, each as
    // "Load image" does.
    void openFiles(const QStringList& files);
    // Opens a file the user chose, as "Load image" does.
    void loadUserFile(const QString& path);
    // The file dialog of "Load image"; empty when cancelled.
    QString askImageToLoad();
    // The drawing preferences changed: every tab's display follows.
    void drawingDefaultsChanged();
    // What the pictures of all tabs hold together, against its limit.
    PictureMemory& pictureMemory() { return m_memory; }

public Q_SLOTS:
    void followCurrentPage();
    void renameTab(int index);
    void closeCurrentTab();
    void closeAllTabs();
    void loadImage();
    void saveCurrentTab();
    void saveAllTabs();
    void copyImage();

Q_SIGNALS:
    // The tab count or the page changed: commands follow.
    void pagesChanged(int imageTabs, int page);
    // Files were opened from outside: the main window to the front.
    void showMainRequested();
    // Another tab became the active one, or a new tab came (or the last
    // went); whoever marks something on the old tab lets go of it.
    void currentTabChanged();
    // A tab came; "New" was answered (every tab may be gone).
    void tabAdded();
    void allTabsDeleted();

private:
    void deleteCurrentTab(bool silent);
    void destroyTab(ImageTab* tab);
    QString saveFolder() const;
    QString clipboardFolder() const;

    Host m_host;
    PictureMemory m_memory;
    QList<ImageTab*> m_tabs;
    ImageTab* m_current = nullptr;
};
