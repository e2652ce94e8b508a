/*
 * Keeps each unsaved tab as one file, named by a per-run tag and the tab id, and writes through a
 * one-thread pool so requests run in the order made. keep() raises a shared generation counter
 * under the mutex and records it for the id; a queued write runs only while its generation is
 * still the newest for that id, so a burst of edits ends in one write. forget() and clear() drop
 * the id's entry so pending writes skip. leftovers() reads back the files already in the folder
 * with decode(), the inverse of encode().
 */
#include "document/RecoveryStore.h"

#include "document/DocumentFile.h"
#include "document/ImageFiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr char Magic[] = "PICTAVO-RECOVERY";
constexpr qint32 FormatVersion = 1;
const QString Suffix = QStringLiteral(".pvr");

// A lossless picture: what comes back must be the pixels that were lost.
// Light compression, as the worker writes after every change.
QByteArray pngOf(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    writer.write(picture);
    return bytes;
}

} // namespace

RecoveryStore::RecoveryStore(const QString& folder)
    : m_folder(folder) {
    // fileOf() appends the file name straight to the folder, so the folder must end in '/'.
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    ::mkdir(QFile::encodeName(m_folder).constData(), 0700);
    // Hex milliseconds plus a random number, so two runs started in the same millisecond still get
    // different file names.
    m_runTag = QString::number(QDateTime::currentMSecsSinceEpoch(), 16) + QLatin1Char('-') +
               QString::number(QRandomGenerator::global()->generate(), 16);
    // One writer: the files of a tab are written in the order asked.
    m_writer.setMaxThreadCount(1);
}

RecoveryStore::~RecoveryStore() {
    // Members are destroyed in reverse order, so m_latest and m_lock go before m_writer; waiting
    // here keeps a queued task from touching them after they are gone.
    waitForWrites();
}

QString RecoveryStore::fileOf(quint64 id) const {
    // The id is padded to six digits so names of one run sort by id: 7 gives "000007", which sorts
    // before 12's "000012".
    return m_folder + QStringLiteral("tab-%1-%2").arg(m_runTag).arg(id, 6, 10, QLatin1Char('0')) +
           Suffix;
}

QByteArray RecoveryStore::encode(const RecoveredTab& tab) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // The magic is written without its terminating zero, which matches the length decode() skips.
    out.writeRawData(Magic, int(sizeof Magic - 1));
    out << FormatVersion << tab.caption << tab.sourceFile
        << DocumentFile::write(pngOf(tab.picture), tab.comments, tab.marks);
    return bytes;
}

std::optional<RecoveredTab> RecoveryStore::decode(const QByteArray& bytes) {
    if (!bytes.startsWith(Magic))
        return std::nullopt;
    QDataStream in(bytes.mid(int(sizeof Magic - 1)));
    in.setVersion(QDataStream::Qt_6_0);
    qint32 version = 0;
    RecoveredTab tab;
    QByteArray document;
    in >> version >> tab.caption >> tab.sourceFile >> document;
    // A file cut short leaves the stream in an error status, so truncation and an unknown version
    // both reject the file.
    if (in.status() != QDataStream::Ok || version != FormatVersion)
        return std::nullopt;
    const std::optional<DocumentFile::Content> content = DocumentFile::read(document, true);
    if (!content)
        return std::nullopt;
    tab.picture = QImage::fromData(content->jpeg, "png");
    if (tab.picture.isNull())
        return std::nullopt;
    tab.comments = content->records;
    tab.marks = content->marks;
    return tab;
}

RecoveryStore::Leftovers RecoveryStore::leftovers() const {
    Leftovers found;
    // Oldest first: the tabs come back in the order they were opened.
    QFileInfoList files =
        QDir(m_folder).entryInfoList({QLatin1Char('*') + Suffix}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : std::as_const(files)) {
        // A link is skipped entirely: it is neither read nor listed in files.
        if (file.isSymLink())
            continue;
        // Listed before reading, so a file that fails to read or decode still appears in files,
        // only without a tab.
        found.files << file.filePath();
        if (const auto bytes = ImageFiles::readRegularFile(file.filePath(), nullptr)) {
            if (auto tab = decode(*bytes))
                found.tabs << std::move(*tab);
        }
    }
    return found;
}

void RecoveryStore::keep(quint64 id, const RecoveredTab& tab) {
    quint64 generation;
    {
        const QMutexLocker lock(&m_lock);
        // Generations only grow and start at 1, so the 0 that value() gives for an id with no
        // entry never matches a queued write.
        generation = ++m_generation;
        m_latest[id] = generation;
    }
    const QString path = fileOf(id);
    // The picture is shared, not copied: an edit that changes it meanwhile
    // gets its own copy.
    m_writer.start([this, id, generation, path, tab] {
        {
            const QMutexLocker lock(&m_lock);
            // Two keeps of id 5 queue generations 3 and 4; the first task finds 4 recorded and
            // returns, so only the newest content is encoded.
            if (m_latest.value(id) != generation)
                return; // a newer content of the tab is queued
        }
        ImageFiles::writeAtomically(path, encode(tab), nullptr);
    });
}

void RecoveryStore::forget(quint64 id) {
    {
        const QMutexLocker lock(&m_lock);
        // A keep still queued for this id now finds no entry and skips, so the file is not written
        // again after the removal queued below.
        m_latest.remove(id);
    }
    const QString path = fileOf(id);
    m_writer.start([path] { QFile::remove(path); });
}

void RecoveryStore::waitForWrites() {
    m_writer.waitForDone();
}

void RecoveryStore::clear() {
    {
        const QMutexLocker lock(&m_lock);
        // Emptied before waiting so every queued write skips; then every file of the folder goes,
        // hidden ones and other runs' included.
        m_latest.clear();
    }
    waitForWrites();
    for (const QFileInfo& file : QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::remove(file.filePath());
}
