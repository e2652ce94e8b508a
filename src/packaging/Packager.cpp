#include "packaging/Packager.h"

#include "document/ImageFiles.h"
#include "document/JpegCodec.h"
#include "packaging/MailFiles.h"
#include "packaging/ZipArchive.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace Packager {

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The JPEG files of the pictures in "PV_ZIP", each name once.  The
// pictures are encoded side by side, one worker per core.
std::optional<QStringList> writeJpegs(const QList<Image>& images, const Options& options,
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

    QList<QString> failures(images.size());
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        for (qsizetype i = next++; i < images.size(); i = next++) {
            const QByteArray jpeg = JpegCodec::encode(images[i].picture, options.jpegQuality);
            QString why;
            if (jpeg.isEmpty())
                failures[i] = QStringLiteral("%1: the picture could not be encoded").arg(paths[i]);
            else if (!ImageFiles::writeAtomically(paths[i], jpeg, &why))
                failures[i] = QStringLiteral("%1: %2").arg(paths[i], why);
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
        if (failure.isEmpty())
            continue;
        for (const QString& file : std::as_const(paths))
            QFile::remove(file);
        setError(error, failure);
        return std::nullopt;
    }
    return paths;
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
    const std::optional<QStringList> jpegs = writeJpegs(images, options, error);
    if (!jpegs)
        return std::nullopt;
    if (options.sendFormat == ArchiveFormat::NoCompression) {
        package.files = *jpegs;
        return package;
    }

    const QString archive = archivePath(options);
    QString why;
    const bool zipped =
        !archive.isEmpty() && ZipArchive::write(archive, *jpegs, callbacks.progress, &why);
    for (const QString& file : *jpegs)
        QFile::remove(file);
    if (!zipped) {
        setError(error, archive.isEmpty() ? QStringLiteral("No temporary archive name is free")
                                          : QStringLiteral("%1: %2").arg(archive, why));
        return std::nullopt;
    }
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
    const std::optional<QStringList> jpegs = writeJpegs(images, options, error);
    if (!jpegs)
        return false;
    QString why;
    const bool zipped = ZipArchive::write(archive, *jpegs, callbacks.progress, &why);
    for (const QString& file : *jpegs)
        QFile::remove(file);
    if (!zipped) {
        setError(error, QStringLiteral("%1: %2").arg(archive, why));
        return false;
    }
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
