#include "packaging/Packager.h"

#include "document/ImageFiles.h"
#include "document/JpegCodec.h"
#include "packaging/MailFiles.h"
#include "packaging/ZipArchive.h"
#include "packaging/ZipWriter.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Packager {

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The paths of the pictures' JPEG files in "PV_ZIP", each name once.
std::optional<QStringList> jpegPaths(const QList<Image>& images, const Options& options,
                                     QString* error) {
    QStringList paths;
    QSet<QString> taken;
    for (const Image& image : images) {
        QString why;
        const QString path = MailFiles::tempZipPath(
            options.tempFolder, MailFiles::changeExtension(image.name, QStringLiteral("jpg")),
            &why);
        if (path.isEmpty()) {
            setError(error, QStringLiteral("Error Creating Temp Zip Folder!\r") + why);
            return std::nullopt;
        }
        // Two pictures of one name (from two folders) would otherwise be
        // one file: the second replacing the first in the message.
        QString unique = path;
        const QFileInfo info(path);
        const QString suffix = info.fileName().contains(QLatin1Char('.'))
                                   ? QLatin1Char('.') + info.suffix()
                                   : QString();
        const QString stem = path.chopped(suffix.size());
        for (int n = 2; taken.contains(unique); ++n)
            unique = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix);
        taken.insert(unique);
        paths << unique;
    }
    return paths;
}

// Encodes the pictures side by side, one worker per core, and hands each
// JPEG to `use` in the worker that made it; what `use` returns is that
// picture's failure (empty for none).  The first failure, in picture
// order, or an empty string.
QString encodeEach(const QList<Image>& images, const QStringList& paths, const Options& options,
                   const std::function<QString(qsizetype, const QByteArray&)>& use) {
    QList<QString> failures(images.size());
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        for (qsizetype i = next++; i < images.size(); i = next++) {
            // Screenshots in full colour, as their documents keep them:
            // halved colour would smear coloured text for the recipient.
            const QByteArray jpeg =
                JpegCodec::encode(images[i].picture, options.jpegQuality, JpegCodec::Chroma::Full);
            failures[i] = jpeg.isEmpty()
                              ? QStringLiteral("%1: the picture could not be encoded").arg(paths[i])
                              : use(i, jpeg);
        }
    };
    const int workers = int(std::min<qsizetype>(QThread::idealThreadCount(), images.size()));
    std::vector<std::thread> helpers;
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    for (const QString& failure : std::as_const(failures)) {
        if (!failure.isEmpty())
            return failure;
    }
    return {};
}

// Writes the pictures as JPEG files into "PV_ZIP"; their paths.
std::optional<QStringList> writeJpegs(const QList<Image>& images, const Options& options,
                                      QString* error) {
    const std::optional<QStringList> paths = jpegPaths(images, options, error);
    if (!paths)
        return std::nullopt;
    const QString failure =
        encodeEach(images, *paths, options, [&](qsizetype i, const QByteArray& jpeg) {
            QString why;
            return ImageFiles::writeAtomically(paths->at(i), jpeg, &why)
                       ? QString()
                       : QStringLiteral("%1: %2").arg(paths->at(i), why);
        });
    if (failure.isEmpty())
        return paths;
    for (const QString& file : *paths)
        QFile::remove(file);
    setError(error, failure);
    return std::nullopt;
}

// Tells `progress` of each picture done, from whichever worker, in order
// and each figure once; the last 100 comes once the archive is written.
class EncodingProgress {
public:
    EncodingProgress(const Callbacks& callbacks, qsizetype total)
        : m_report(callbacks.progress)
        , m_total(std::max<qsizetype>(total, 1)) {}
    void pictureDone() {
        if (!m_report)
            return;
        const std::lock_guard lock(m_mutex);
        const int percent = int(++m_done * 99 / m_total);
        if (percent > m_last) {
            m_last = percent;
            m_report(percent);
        }
    }
    void finished() {
        if (m_report)
            m_report(100);
    }

private:
    std::function<void(int)> m_report;
    qsizetype m_total;
    qsizetype m_done = 0;
    int m_last = -1;
    std::mutex m_mutex;
};

// The Zip archive of the pictures at `archive`.  Each picture is encoded
// and deflated by one worker straight from memory, so deflating runs on
// every core beside the encoding and no JPEG file is written and read
// back.  Only an archive too large for a plain Zip goes through files.
bool writeZip(const QList<Image>& images, const QString& archive, const Options& options,
              const Callbacks& callbacks, QString* error) {
    const std::optional<QStringList> paths = jpegPaths(images, options, error);
    if (!paths)
        return false;
    EncodingProgress progress(callbacks, images.size());
    QList<ZipWriter::Entry> entries(images.size());
    const QString failure =
        encodeEach(images, *paths, options, [&](qsizetype i, const QByteArray& jpeg) {
            entries[i] = ZipWriter::deflated(QFileInfo(paths->at(i)).fileName(), jpeg);
            progress.pictureDone();
            return entries[i].data.isEmpty()
                       ? QStringLiteral("%1: could not be compressed").arg(paths->at(i))
                       : QString();
        });
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    QString why;
    if (ZipWriter::fits(entries)) {
        if (!ZipWriter::write(archive, entries, &why)) {
            setError(error, QStringLiteral("%1: %2").arg(archive, why));
            return false;
        }
        progress.finished();
        return true;
    }
    entries.clear();
    const std::optional<QStringList> jpegs = writeJpegs(images, options, error);
    if (!jpegs)
        return false;
    const bool zipped = ZipArchive::write(archive, *jpegs, callbacks.progress, &why);
    for (const QString& file : *jpegs)
        QFile::remove(file);
    if (!zipped)
        setError(error, QStringLiteral("%1: %2").arg(archive, why));
    return zipped;
}

// Makes `target` from `zip` unless the user keeps an existing one.
void makeSfx(const QString& zip, const QString& target, const Options& options,
             const Callbacks& callbacks) {
    if (QFileInfo::exists(target) && callbacks.overwrite &&
        !callbacks.overwrite(QFileInfo(target).fileName()))
        return;
    ZipArchive::makeSelfExtracting(zip, target, options.stub);
}

} // namespace

QString archivePath(const Options& options) {
    const QString subject = options.subject.left(160);
    if (subject.isEmpty())
        return makeTempFileName(QStringLiteral("zip"), options.tempFolder);
    return MailFiles::addBackslash(options.tempFolder) + MailFiles::safeFileName(subject) +
           QStringLiteral(".zip");
}

std::optional<Package> packImages(const QList<Image>& images, const Options& options,
                                  const Callbacks& callbacks, QString* error) {
    Package package;
    package.sendFormat = options.sendFormat;
    if (options.sendFormat != ArchiveFormat::NoCompression && callbacks.status)
        callbacks.status(QStringLiteral("Zipping..."));
    if (options.sendFormat == ArchiveFormat::NoCompression) {
        const std::optional<QStringList> jpegs = writeJpegs(images, options, error);
        if (!jpegs)
            return std::nullopt;
        package.files = *jpegs;
        return package;
    }

    const QString archive = archivePath(options);
    if (archive.isEmpty()) {
        setError(error, QStringLiteral("No temporary archive name is free"));
        return std::nullopt;
    }
    if (!writeZip(images, archive, options, callbacks, error))
        return std::nullopt;
    package.archive = archive;

    if (options.sendFormat == ArchiveFormat::SelfExtracting) {
        // Always a name of its own, even for the archive ".zip" of a subject
        // without a safe character.
        const QString target = archive.chopped(4) + QStringLiteral(".exe");
        makeSfx(archive, target, options, callbacks);
        if (QFileInfo::exists(target)) {
            QFile::remove(archive);
            package.archive = target;
        } else {
            package.failed = true;
            package.problem = SfxMissingText;
        }
    }
    return package;
}

void cleanUpPackage(const Package& package, const Callbacks& callbacks) {
    if (callbacks.status)
        callbacks.status(QString());
    if (package.sendFormat == ArchiveFormat::NoCompression) {
        for (const QString& file : package.files)
            QFile::remove(file);
    } else if (!package.archive.isEmpty()) {
        QFile::remove(package.archive);
    }
}

bool zipAll(const QList<Image>& images, const QString& target, const Options& options,
            const Callbacks& callbacks, QString* error) {
    const bool sfx = target.right(4).toUpper() == QLatin1String(".EXE");
    const QString archive =
        sfx ? MailFiles::addBackslash(options.tempFolder) + QStringLiteral("pv_tmpzip.zip")
            : target;
    if (sfx)
        QFile::remove(archive);
    if (!writeZip(images, archive, options, callbacks, error))
        return false;
    if (!sfx)
        return true;
    makeSfx(archive, target, options, callbacks);
    QFile::remove(archive);
    if (!QFileInfo::exists(target)) {
        setError(error, SfxMissingText);
        return false;
    }
    return true;
}

} // namespace Packager
