#pragma once

#include "document/CommentRecord.h"
#include "document/MarkRecord.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <optional>

// What a tab needs to come back after the program ended without saving it:
// the picture as it is now (cropped, redacted), its comments and marks, its caption
// and the document it was opened from, if any.
struct RecoveredTab {
    QString caption;
    QString sourceFile; // the user's file the tab came from; empty for a capture
    QImage picture;
    QList<CommentRecord> comments;
    QList<MarkRecord> marks;
};

// The unsaved tabs of the run, each kept as one file in a private folder
// (0700, files 0600) so that a run killed by a signal, a lost display or a
// crash loses nothing.  Files are written atomically by a worker thread, in
// the order asked, so neither a big picture nor a slow disk holds up an
// edit; a file is complete or absent, never half-written.
class RecoveryStore {
public:
    // `folder` is made private when it does not exist yet.
    explicit RecoveryStore(const QString& folder);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    QString folder() const { return m_folder; }

    // The tabs a run that ended without cleaning up left behind, in the
    // order they were first kept, and the files they came from.  Files
    // that cannot be read are skipped (and listed among `files`).
    struct Leftovers {
        QList<RecoveredTab> tabs;
        QStringList files;
    };
    Leftovers leftovers() const;

    // Queues the tab's content for writing under `id`; a later keep() of the
    // same id replaces a write that has not started yet.
    void keep(quint64 id, const RecoveredTab& tab);
    // The tab's file goes (after any write still queued for it).
    void forget(quint64 id);
    // Returns once every queued write and removal is done.
    void waitForWrites();
    // Removes every file of the folder, earlier runs' included.
    void clear();

    // The file format, for tests and the reader above.
    static QByteArray encode(const RecoveredTab& tab);
    static std::optional<RecoveredTab> decode(const QByteArray& bytes);

private:
    QString fileOf(quint64 id) const;

    QString m_folder;
    QString m_runTag; // tells this run's files from an earlier run's
    QThreadPool m_writer;
    QMutex m_lock;
    QHash<quint64, quint64> m_latest; // id -> the newest write's generation
    quint64 m_generation = 0;
};
