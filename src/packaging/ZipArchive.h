#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ZipArchive {

// Writes `files` into a new archive at `archive` (one already there is
// replaced only once the new one is complete), deflated, each entry named
// by the file's bare name.  `progress` hears 0 to 100 as the work goes on.
// Two files of one name are refused rather than one dropped.  False with
// the reason in *error.
bool write(const QString& archive, const QStringList& files,
           const std::function<void(int percent)>& progress = {}, QString* error = nullptr);

// Makes `target` a self-extracting archive: the `stub` program followed by
// the archive at `zip`, with the archive's offsets moved by the stub's
// length so that both the stub and ordinary unzip tools read it.  Written
// beside the target and renamed into place, executable.  False with the
// reason in *error.
bool makeSelfExtracting(const QString& zip, const QString& target, const QString& stub,
                        QString* error = nullptr);

} // namespace ZipArchive
