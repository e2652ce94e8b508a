/*
 * Prepares a mail hand-over: recipients from the three address fields, attachments that exist on
 * disk, a fresh temporary folder, distinct file names inside it, and the body with its signature.
 * moveInto() depends on makeAttachmentFolder() for its folder and on handOverNames() for the
 * names, in the order made files then user files.
 */
#include "packaging/HandOver.h"

#include "mail/RecipientFields.h"
#include "packaging/MailFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

namespace HandOver {

QList<MailHandOver::Recipient> recipients(const QString& to, const QString& cc,
                                          const QString& bcc) {
    QList<MailHandOver::Recipient> list;
    // Recipients come out in To, CC, BCC order, each tagged with its field.
    const std::pair<MailHandOver::Kind, const QString&> fields[] = {
        {MailHandOver::To, to}, {MailHandOver::CC, cc}, {MailHandOver::BCC, bcc}};
    for (const auto& [kind, text] : fields) {
        for (const MailAddress& person : RecipientFields::people(text))
            list << MailHandOver::Recipient{kind, person.name, person.address};
    }
    return list;
}

QStringList existingFiles(const QString& attachmentListText) {
    QStringList files;
    for (const QString& line : attachmentListText.split(QLatin1Char(';')))
        if (!line.isEmpty() && QFileInfo(line).isFile())
            files << line;
    return files;
}

QString makeAttachmentFolder(const QString& tempFolder, QString* error) {
    const QString base = MailFiles::addBackslash(tempFolder);
    QDir dir(base);
    // A name taken by anything, a link included, is drawn again; mkdir
    // refuses an existing one, so a folder made in between is never shared.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString name = QStringLiteral("PV_ATT_");
        for (int i = 0; i < 6; ++i)
            name += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        if (QFileInfo(base + name).exists() || QFileInfo(base + name).isSymLink())
            continue;
        if (dir.mkdir(name))
            return base + name + QLatin1Char('/');
        if (error)
            *error = QStringLiteral("%1 could not be made").arg(base + name);
        return {};
    }
    if (error)
        *error = QStringLiteral("no free name in %1").arg(base);
    return {};
}

QStringList handOverNames(const QStringList& files) {
    QStringList names;
    QSet<QString> taken;
    for (const QString& file : files) {
        const QString safe = MailHandOver::safeFileName(QFileInfo(file).fileName());
        const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
        // A leading dot does not start an extension: ".profile" keeps its whole name as the base.
        const QString base = dot > 0 ? safe.left(dot) : safe;
        const QString extension = dot > 0 ? safe.mid(dot) : QString();
        QString name = safe;
        // Names clash without regard to case: "a.txt" and "A.TXT" become "a.txt" and "A-2.TXT",
        // and a third "a.txt" becomes "a-3.txt".
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + QLatin1Char('-') + QString::number(n) + extension;
        taken.insert(name.toCaseFolded());
        names << name;
    }
    return names;
}

std::optional<QStringList> moveInto(const QString& folder, const QStringList& made,
                                    const QStringList& userFiles, QString* error) {
    const QStringList names = handOverNames(made + userFiles);
    QStringList copies;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The names list holds made files first, then user files, in the same order
        // handOverNames() was given them.
        const bool ours = i < made.size();
        const QString file = ours ? made[i] : userFiles[i - made.size()];
        const QString copy = MailFiles::addBackslash(folder) + names[i];
        // A file left under the same name in the folder is removed first, because QFile::copy will
        // not overwrite.
        QFile::remove(copy);
        QFile source(file);
        // Both lie in our temporary folder: a rename costs nothing, where a
        // copy of several 4K pictures would be read and written again.  The
        // user's own files are only ever read.
        if (!(ours && QFile::rename(file, copy)) && !source.copy(copy)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(file, source.errorString());
            // The first failure returns; copies placed before it stay in the folder.
            return std::nullopt;
        }
        copies << copy;
    }
    return copies;
}

QString withSignature(const QString& body, const QStringList& signature) {
    QString text = body;
    for (const QString& line : signature)
        text += QStringLiteral("\r\n") + line;
    return text;
}

MailHandOver make(const QString& to, const QString& cc, const QString& bcc, const QString& subject,
                  const QString& body, const QStringList& attachments) {
    // Attachments beyond MaxAttachments are dropped; a shorter list is kept whole.
    return {recipients(to, cc, bcc), subject, body, attachments.mid(0, MaxAttachments)};
}

} // namespace HandOver
