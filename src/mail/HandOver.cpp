/*
 * Turns the compose fields into a MailHandOver. Recipients cuts the three recipient texts into
 * tagged recipients, and ExistingFiles keeps the listed attachments that are files.
 * MakeAttachmentFolder and MoveInto gather files into a fresh folder under the temporary folder,
 * WithSignature appends signature lines, and Make assembles the result with at most MaxAttachments
 * attachments. The functions share no state. The two that touch the disk report failure with an
 * empty result and, when error is not null, a message.
 */
#include "mail/HandOver.h"

#include "mail/MailFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace HandOver {

namespace {

// Blanks and control characters, as a trim of the typed fields.
QString trimmed(const QString& text) {
    qsizetype from = 0, to = text.size();
    // Any code unit up to 32, the blank and the C0 controls, is trimmed, while DEL (127) is kept;
    // "  a\t" gives "a".
    while (from < to && text.at(from).unicode() <= 32)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

} // namespace

MailHandOver::Recipient Recipient(MailHandOver::Kind kind, const QString& piece) {
    const qsizetype open = piece.indexOf(QLatin1Char('<'));
    const qsizetype close = piece.indexOf(QLatin1Char('>'));
    // Without both brackets, the whole piece serves as name and address alike.
    if (open < 0 || close < 0)
        return {kind, piece, piece};
    QString name = trimmed(piece.left(open));
    // Enclosing double quotes are stripped, and inner quotes and backslashes stay as typed.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    // A ">" before the "<" leaves no address between them.
    const QString address = close > open ? piece.mid(open + 1, close - open - 1) : QString();
    // Example: "Team" <a@b> gives name Team and address a@b, while <a@b> alone gets a@b as its
    // name too.
    if (trimmed(name).isEmpty())
        name = address;
    return {kind, name, address};
}

QList<MailHandOver::Recipient> Recipients(const QString& to, const QString& cc,
                                          const QString& bcc) {
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QList<MailHandOver::Recipient> list;
    const std::pair<MailHandOver::Kind, const QString&> fields[] = {
        {MailHandOver::To, to}, {MailHandOver::CC, cc}, {MailHandOver::BCC, bcc}};
    for (const auto& [kind, text] : fields) {
        // Every ',' and ';' cuts, even inside quotes. Pieces that trim to nothing are dropped, and
        // the list runs To, then CC, then BCC.
        for (const QString& raw : text.split(separators)) {
            const QString piece = trimmed(raw);
            if (!piece.isEmpty())
                list << Recipient(kind, piece);
        }
    }
    return list;
}

QStringList ExistingFiles(const QString& attachmentListText) {
    QStringList files;
    for (const QString& line : attachmentListText.split(QLatin1Char(';')))
        if (!line.isEmpty() && QFileInfo(line).isFile())
            files << line;
    return files;
}

QString MakeAttachmentFolder(const QString& tempFolder, QString* error) {
    const QString base = MailFiles::AddBackslash(tempFolder);
    QDir dir(base);
    // A name taken by anything, a link included, is drawn again; mkdir
    // refuses an existing one, so a folder made in between is never shared.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString name = QStringLiteral("PV_ATT_");
        for (int i = 0; i < 6; ++i)
            name += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        // Names are PV_ATT_ and six random digits, and up to 1000 draws are tried before giving
        // up.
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

std::optional<QStringList> MoveInto(const QString& folder, const QStringList& files,
                                    QString* error) {
    QStringList copies;
    for (const QString& file : files) {
        const QString copy = MailFiles::AddBackslash(folder) + QFileInfo(file).fileName();
        // An old file at the target is removed first, since rename and copy both fail on an
        // existing one. Two sources with one file name end at one path, which is listed twice.
        QFile::remove(copy);
        QFile source(file);
        // Both lie in our temporary folder: a rename costs nothing, where a
        // copy of several 4K pictures would be read and written again.
        if (!QFile::rename(file, copy) && !source.copy(copy)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(file, source.errorString());
            // Files moved before a failure stay in the folder, and the caller gets no list of
            // them.
            return std::nullopt;
        }
        copies << copy;
    }
    return copies;
}

QString WithSignature(const QString& body, const QStringList& signature) {
    QString text = body;
    for (const QString& line : signature)
        text += QStringLiteral("\r\n") + line;
    return text;
}

MailHandOver Make(const QString& to, const QString& cc, const QString& bcc, const QString& subject,
                  const QString& body, const QStringList& attachments) {
    // mid keeps the first MaxAttachments paths and drops the rest; a shorter list passes whole.
    return {Recipients(to, cc, bcc), subject, body, attachments.mid(0, MaxAttachments)};
}

} // namespace HandOver
