/*
 * Mirrors each unsaved image tab into the recovery store under an id that increases within the
 * run. Each watched tab gets its own single-shot rest timer. Undo-stack, caption and comment
 * changes restart that timer, and its timeout writes the tab, so a burst of changes is stored
 * once. A write drops the stored copy instead when the tab no longer counts as unsaved, and a
 * destroyed tab loses its timer and its stored copy. flush() writes the pending tabs and waits for
 * the store, and offerLeftovers() brings back an earlier run's tabs before removing that run's
 * files.
 */
#include "app/TabRecovery.h"

#include "app/ImageTabs.h"
#include "app/MainState.h"
#include "common/FileNames.h"
#include "common/Prompter.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "document/RecoveryStore.h"
#include "document/TabFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUndoStack>

TabRecovery::TabRecovery(ImageTabs& tabs, SessionFiles& files, RecoveryStore& store,
                         QObject* parent)
    : QObject(parent)
    , m_tabs(tabs)
    , m_files(files)
    , m_store(store) {
    // This is connected before the first scan so that tabs added later are caught. Tabs already
    // present are picked up by the call below.
    connect(&m_tabs, &ImageTabs::tabAdded, this, &TabRecovery::watchNewTabs);
    watchNewTabs();
}

TabRecovery::~TabRecovery() {
    flush();
}

bool TabRecovery::unsaved(const ImageTab* tab) const {
    // An unmodified tab still counts as unsaved when its backing file is not one of the user's
    // files, as with a fresh capture.
    return tab->isModified() || !m_files.isUsers(tab->backingFile());
}

void TabRecovery::watchNewTabs() {
    for (int i = 0; i < m_tabs.count(); ++i) {
        ImageTab* tab = m_tabs.at(i);
        // Every tabAdded rescans all tabs, so tabs already watched are skipped and keep the id
        // they were first given.
        if (m_watched.contains(tab))
            continue;
        Watched& watched = m_watched[tab];
        watched.id = m_nextId++;
        watched.rest = new QTimer(this);
        watched.rest->setSingleShot(true);
        watched.rest->setInterval(RestMs);
        connect(watched.rest, &QTimer::timeout, tab, [this, tab] { write(tab); });
        QUndoStack* steps = &tab->history().stack();
        connect(steps, &QUndoStack::indexChanged, this, [this, tab] { changed(tab); });
        connect(steps, &QUndoStack::cleanChanged, this, [this, tab] { changed(tab); });
        connect(tab, &ImageTab::captionChanged, this, [this, tab] { changed(tab); });
        connect(tab, &ImageTab::commentsEdited, this, [this, tab] { changed(tab); });
        // The map is keyed by QObject* because destroyed() delivers only the QObject. The entry,
        // its timer and its stored copy go together.
        connect(tab, &QObject::destroyed, this, [this](QObject* gone) {
            const Watched w = m_watched.take(gone);
            delete w.rest;
            m_store.forget(w.id);
        });
        // A new capture is kept at once: it exists nowhere else.
        write(tab);
    }
}

void TabRecovery::changed(ImageTab* tab) {
    if (const auto found = m_watched.constFind(tab); found != m_watched.constEnd())
        found->rest->start();
}

void TabRecovery::write(ImageTab* tab) {
    const auto found = m_watched.constFind(tab);
    if (found == m_watched.constEnd())
        return;
    // The timer is stopped first, so a write forced by flush or by a new tab leaves no second
    // write pending.
    found->rest->stop();
    if (!unsaved(tab)) {
        m_store.forget(found->id);
        return;
    }
    const QString backing = tab->backingFile();
    RecoveredTab content;
    content.caption = tab->caption();
    // Only a user's file is recorded as the source. A tab without one is rebuilt by restore() into
    // a new temporary document.
    content.sourceFile = m_files.isUsers(backing) ? backing : QString();
    content.picture = tab->workImage();
    content.comments = tab->commentRecords();
    content.marks = tab->marks();
    m_store.keep(found->id, content);
}

void TabRecovery::flush() {
    for (auto it = m_watched.constBegin(); it != m_watched.constEnd(); ++it) {
        // Only tabs whose timer is running have changes that are not yet stored. The others were
        // written already or count as saved.
        if (it->rest->isActive())
            write(static_cast<ImageTab*>(const_cast<QObject*>(it.key())));
    }
    m_store.waitForWrites();
}

void TabRecovery::discardAll() {
    for (const Watched& w : std::as_const(m_watched))
        w.rest->stop();
    m_store.clear();
}

void TabRecovery::restore(const RecoveredTab& saved, const QString& tempFolder) {
    QString backing = saved.sourceFile;
    if (!backing.isEmpty() && QFileInfo(backing).isFile()) {
        // The tab remembers its document: a save goes back into it.
        m_files.addUserFile(backing);
    } else {
        // A capture, or a document that is gone: a temporary document under
        // the tab's caption, as a capture makes one.
        const QString name = TabFiles::renamedFileName(
            saved.caption.isEmpty() ? QStringLiteral("image") : saved.caption);
        backing = nextFreeFileName(QDir(tempFolder).filePath(name));
        if (!ImageFiles::writeAtomically(backing, ImageFiles::captureDocument(saved.picture),
                                         nullptr))
            return;
        m_files.addRunFile(backing);
    }
    if (!m_tabs.addImageTab(backing, saved.picture))
        return;
    ImageTab* tab = m_tabs.at(m_tabs.count() - 1);
    tab->setMarks(saved.marks);
    tab->loadComments(saved.comments);
    tab->redrawComments();
    // Unsaved as it was: the shutdown asks about it again.
    tab->history().stack().resetClean();
}

int TabRecovery::offerLeftovers(Prompter& prompter, const QString& tempFolder) {
    const RecoveryStore::Leftovers left = m_store.leftovers();
    qsizetype n = left.tabs.size();
    if (n > 0) {
        const QString text =
            n == 1 ? QStringLiteral("1 picture was not saved when Pictavo last ended.\r"
                                    "Do you want to restore it?")
                   : QStringLiteral("%1 pictures were not saved when Pictavo last ended.\r"
                                    "Do you want to restore them?")
                         .arg(n);
        if (prompter.confirm(text, Prompter::Buttons::YesNo) == Prompter::Answer::Yes) {
            for (const RecoveredTab& tab : left.tabs)
                restore(tab, tempFolder);
        } else {
            // After No the count becomes 0. The left-over files are still removed below, so the
            // earlier run's tabs are discarded.
            n = 0;
        }
    }
    // The restored tabs have been kept again under this run's names.
    flush();
    for (const QString& file : left.files)
        QFile::remove(file);
    return int(n);
}
