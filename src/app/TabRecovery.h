#pragma once

#include <QHash>
#include <QObject>

class ImageTab;
class ImageTabs;
class Prompter;
class QTimer;
class RecoveryStore;
struct RecoveredTab;
struct SessionFiles;

// Keeps every unsaved image tab in the recovery store a moment after each
// change, and offers the tabs of a run that ended without a clean shutdown
// back at the next start.  A tab is unsaved while it is modified or while
// its picture lives nowhere but in the temporary folder (a capture).
class TabRecovery : public QObject {
    Q_OBJECT
public:
    // How long a tab rests after a change before it is written: a drag or
    // typing writes once, at its end.
    static constexpr int RestMs = 400;

    TabRecovery(ImageTabs& tabs, SessionFiles& files, RecoveryStore& store,
                QObject* parent = nullptr);
    ~TabRecovery() override;

    // The tabs an earlier run left: "Yes" brings them back as unsaved tabs,
    // "No" discards them.  Returns how many came back.
    int offerLeftovers(Prompter& prompter, const QString& tempFolder);

    // Every change made so far is written now; returns once it is on disk.
    void flush();
    // A clean shutdown: nothing needs to come back.
    void discardAll();

private:
    struct Watched {
        quint64 id = 0;
        QTimer* rest = nullptr;
    };
    void watchNewTabs();
    void changed(ImageTab* tab);
    void write(ImageTab* tab);
    bool unsaved(const ImageTab* tab) const;
    void restore(const RecoveredTab& saved, const QString& tempFolder);

    ImageTabs& m_tabs;
    SessionFiles& m_files;
    RecoveryStore& m_store;
    QHash<const QObject*, Watched> m_watched;
    quint64 m_nextId = 1;
};
