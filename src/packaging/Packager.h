#pragma once

#include "settings/ArchiveFormat.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Sending turns pictures into attachments: JPEG files, one Zip archive, or
// one self-extracting archive, made in the temporary folder and removed
// once the message is handed to the mail client or stored in the Outbox.
namespace Packager {

// The Windows program at the front of every self-extracting archive, which
// unpacks the archive behind it; it lives in the program's folder.
inline const QString SfxStubName = QStringLiteral("pictavo-sfx.exe");
// The error of a self-extracting archive that did not come about.
inline const QString SfxMissingText = QStringLiteral(
    "Unable to create SFX archive. Make sure pictavo-sfx.exe is in the program folder.");

struct Image {
    QString name;   // the file the JPEG is named after (its extension becomes ".jpg")
    QImage picture; // what is sent: the picture with its comments painted in
};

struct Options {
    ArchiveFormat sendFormat = ArchiveFormat::Zip;
    QString subject; // names the archive; empty for a made-up name
    int jpegQuality = 80;
    QString tempFolder; // the program's private temporary folder
    QString stub;       // the self-extracting stub program
};

struct Callbacks {
    std::function<void(const QString&)> status; // "Zipping..." and empty again
    std::function<void(int percent)> progress;
    // `name` exists already: true to replace it.
    std::function<bool(const QString& name)> overwrite;
};

struct Package {
    QStringList files;   // the JPEG files (no compression), in picture order
    QString archive;     // the archive (the other formats)
    bool failed = false; // the self-extracting archive did not come about
    QString problem;     // what to tell the user about `failed`
    ArchiveFormat sendFormat = ArchiveFormat::Zip;

    // What the message carries.
    QStringList attachments() const { return archive.isEmpty() ? files : QStringList{archive}; }
};

// The archive's path: the subject's safe characters (at most its first
// 160 characters) and ".zip" in the temporary folder, or a fresh "pvt"
// name for an empty subject.
QString archivePath(const Options& options);

// Writes the pictures as JPEG files into the folder "PV_ZIP" (two
// pictures of one name get "name_2.jpg"...), encoded side by side, then
// archives them as the format asks (the Viewer format packs a Zip).
// std::nullopt with the reason when a file cannot be made; whatever was
// written is gone again then.
std::optional<Package> packImages(const QList<Image>& images, const Options& options,
                                  const Callbacks& callbacks, QString* error);

// Removes what the package made: the JPEG files, or the archive.
void cleanUpPackage(const Package& package, const Callbacks& callbacks = {});

// "Zip All": every picture as it is into the archive `target`; a target
// ending in ".exe" (any case) becomes a self-extracting archive.  False
// with the reason (SfxMissingText when the stub is missing).
bool zipAll(const QList<Image>& images, const QString& target, const Options& options,
            const Callbacks& callbacks, QString* error);

} // namespace Packager
