/*
 * Turns pictures into the files a message carries: each picture becomes a JPEG in the temporary
 * folder, and the send format decides whether those JPEGs go out loose, packed into one zip, or
 * packed and then made into a self-extracting program. PackImages records the result in a Package,
 * which CleanUpPackage later deletes. ZipAll packs toward a target the caller names. Each path
 * deletes the JPEGs once zipping has ended, successfully or not.
 */
#include "mail/Packager.h"

#include "document/ImageFiles.h"
#include "document/JpegCodec.h"
#include "mail/MailFiles.h"
#include "mail/ZipArchive.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace Packager {

namespace {

// The error pointer is optional throughout; null means the caller wants no text.
void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The JPEG files of the pictures in "PV_ZIP", each name once.
std::optional<QStringList> writeJpegs(const QList<Image>& images, const Options& options,
                                      QString* error) {
    // written lists the JPEGs already on disk so any later failure can delete them; taken holds
    // only the paths handed out in this call, the only clashes checked for.
    QStringList written;
    QSet<QString> taken;
    // Every failure goes through here, so nullopt never leaves a partial set of JPEGs behind.
    const auto fail = [&written, error](const QString& why) -> std::optional<QStringList> {
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
        setError(error, why);
        return std::nullopt;
    };
    for (const Image& image : images) {
        QString why;
        const QString path = MailFiles::TempZipPath(
            options.tempFolder, MailFiles::ChangeExtension(image.name, QStringLiteral("jpg")),
            &why);
        if (path.isEmpty())
            return fail(QStringLiteral("Error Creating Temp Zip Folder!\r") + why);
        // Two pictures of one name (from two folders) would otherwise be
        // one file: the second replacing the first in the message.
        QString unique = path;
        const QFileInfo info(path);
        // Only the last suffix counts: for "C:\t\a.b.jpg" the stem is "C:\t\a.b"; a name without a
        // dot gets an empty suffix and the number goes at the end.
        const QString suffix = info.fileName().contains(QLatin1Char('.'))
                                   ? QLatin1Char('.') + info.suffix()
                                   : QString();
        const QString stem = path.chopped(suffix.size());
        // Counting starts at 2: a second "a.jpg" becomes "a (2).jpg", a third "a (3).jpg".
        for (int n = 2; taken.contains(unique); ++n)
            unique = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        taken.insert(unique);

        const QByteArray jpeg = JpegCodec::encode(image.picture, options.jpegQuality);
        if (jpeg.isEmpty())
            return fail(QStringLiteral("%1: the picture could not be encoded").arg(unique));
        if (!ImageFiles::writeAtomically(unique, jpeg, &why))
            return fail(QStringLiteral("%1: %2").arg(unique, why));
        written << unique;
    }
    return written;
}

// Makes `target` from `zip` unless the user keeps an existing one.
void makeSfx(const QString& zip, const QString& target, const Options& options,
             const Callbacks& callbacks) {
    // Without an overwrite callback an existing target is replaced. When the user keeps the old
    // file, it stays, and callers, which only check that the target exists, treat it as made.
    if (QFileInfo::exists(target) && callbacks.overwrite &&
        !callbacks.overwrite(QFileInfo(target).fileName()))
        return;
    ZipArchive::makeSelfExtracting(zip, target, options.stub);
}

} // namespace

QString ArchivePath(const Options& options) {
    // The subject is cut to 160 characters before it becomes a file name; an empty subject falls
    // back to a generated temporary name.
    const QString subject = options.subject.left(160);
    if (subject.isEmpty())
        return MakeTempFileName(QStringLiteral("zip"), options.tempFolder);
    return MailFiles::AddBackslash(options.tempFolder) + MailFiles::SafeFileName(subject) +
           QStringLiteral(".zip");
}

std::optional<Package> PackImages(const QList<Image>& images, const Options& options,
                                  const Callbacks& callbacks, QString* error) {
    Package package;
    package.sendFormat = options.sendFormat;
    // NoCompression sits below Zip in the format order, so the status text appears only when
    // something will be packed.
    if (options.sendFormat > NoCompression && callbacks.status)
        callbacks.status(QStringLiteral("Zipping..."));
    const std::optional<QStringList> jpegs = writeJpegs(images, options, error);
    if (!jpegs)
        return std::nullopt;
    // Uncompressed, the JPEGs themselves are the package and stay on disk until CleanUpPackage
    // removes them.
    if (options.sendFormat == NoCompression) {
        package.files = *jpegs;
        return package;
    }

    const QString archive = ArchivePath(options);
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

    // A missing program does not fail the call: the zip stays as the archive, and failed with
    // problem tell the caller why.
    if (options.sendFormat == SelfExtracting) {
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

void CleanUpPackage(const Package& package, const Callbacks& callbacks) {
    if (callbacks.status)
        callbacks.status(QString());
    // Formats below Zip left loose files; the others left at most one archive, the zip or the
    // program that replaced it.
    if (package.sendFormat < Zip) {
        for (const QString& file : package.files)
            QFile::remove(file);
    } else if (!package.archive.isEmpty()) {
        QFile::remove(package.archive);
    }
}

bool ZipAll(const QList<Image>& images, const QString& target, const Options& options,
            const Callbacks& callbacks, QString* error) {
    // A target ending in .exe, in any case, asks for a program; the zip is then built first under
    // a fixed temporary name, cleared of any leftover.
    const bool sfx = target.right(4).toUpper() == QLatin1String(".EXE");
    const QString archive =
        sfx ? MailFiles::AddBackslash(options.tempFolder) + QStringLiteral("pv_tmpzip.zip")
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
    // This check also passes when the user chose to keep an existing target.
    if (!QFileInfo::exists(target)) {
        setError(error, SfxMissingText);
        return false;
    }
    return true;
}

} // namespace Packager
