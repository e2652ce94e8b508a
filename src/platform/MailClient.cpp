/*
 * Turns a MailHandOver into xdg-email arguments and runs the tool as a child process, with no
 * shell in between. send() first refuses a message with a control character in an address, or with
 * an attachment path that isSafePath rejects; isSafePath in turn compares the file name with what
 * safeFileName makes of it, and safeFileName builds on cleanPart. The QProcess reports through
 * errorOccurred (only a failed start) or finished, and each handler calls done and deletes the
 * process later. On failure the tool's output is passed through outputWithoutMessage, so lines
 * that carry the subject, the body or the mailto link are dropped before the user sees them.
 */
#include "platform/MailClient.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

// Keeps the recipients' order, and an address listed twice under the same kind appears twice.
QStringList MailHandOver::addresses(Kind kind) const {
    QStringList list;
    for (const Recipient& r : recipients)
        if (r.kind == kind)
            list << r.address;
    return list;
}

namespace {

// Letters and digits of any script count, and so do combining marks, so accented names stay whole.
// A blank is not a name character, so blanks in the input collapse like any other run.
bool isNameCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'-' || c == U'_' || c == U'.';
}

// Single blanks for every run of anything else, none at either end, no
// leading dash or dot.
QString cleanPart(const QString& text) {
    QString out;
    // Works on code points rather than UTF-16 units, so a character outside the BMP is kept or
    // dropped whole. A separator is only added after a kept character, so a run such as " ,; "
    // becomes one blank and leading junk adds none.
    for (const char32_t c : text.toUcs4()) {
        if (isNameCharacter(c))
            out += QString::fromUcs4(&c, 1);
        else if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
    }
    // Trimming comes after building because stripping a leading dash can uncover a dot or a blank:
    // "--.a b" becomes "a b".
    while (out.startsWith(QLatin1Char('-')) || out.startsWith(QLatin1Char('.')) ||
           out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    // Trailing dots go as well, so "name." becomes "name"; a trailing dash is kept.
    while (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

} // namespace

QString MailHandOver::safeFileName(const QString& fileName) {
    // Only a dot after the first character marks an extension, so ".bashrc" is cleaned whole into
    // "bashrc" with no extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString extension;
    if (dot > 0) {
        // The extension keeps letters and digits only: "photo.p n;g" gives the extension "png".
        for (const char32_t c : fileName.mid(dot + 1).toUcs4()) {
            if (QChar::isLetterOrNumber(c))
                extension += QString::fromUcs4(&c, 1);
        }
    }
    // If the extension cleans to nothing, the whole name, dot included, is cleaned as the base:
    // "a.;;" becomes "a. " and then "a", with no extension.
    QString base = cleanPart(dot > 0 && !extension.isEmpty() ? fileName.left(dot) : fileName);
    // Cutting at 120 can leave a trailing blank or dot, so the cut text is cleaned again.
    if (base.size() > 120)
        base = cleanPart(base.left(120));
    // An empty base, as from ";;;.png", becomes "Picture", giving "Picture.png".
    if (base.isEmpty())
        base = QStringLiteral("Picture");
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension.left(16);
}

bool MailHandOver::isSafePath(const QString& path) {
    // The whole path is checked, folders included; the file name must also come back unchanged
    // from safeFileName, so double blanks, a leading dash or dot, or an extension over 16
    // characters are refused too.
    static const QString forbidden = QStringLiteral("'\"`,;\\");
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            return false;
    }
    // A path that ends in "/" has an empty last section and is refused.
    const QString name = path.section(QLatin1Char('/'), -1);
    return !name.isEmpty() && safeFileName(name) == name;
}

QStringList XdgMailClient::arguments(const MailHandOver& message) {
    // Addresses travel bare: a display name would have to be quoted into
    // the mailto link, and the client shows its own for known addresses.
    QStringList args{QStringLiteral("--utf8")};
    // An empty value drops its option as well, so an empty subject or a recipient without an
    // address leaves nothing behind.
    const auto add = [&args](const char* option, const QString& value) {
        if (!value.isEmpty())
            args << QLatin1String(option) << value;
    };
    for (const MailHandOver::Recipient& r : message.recipients) {
        // Every kind other than To and CC goes out as --bcc.
        add(r.kind == MailHandOver::To   ? "--to"
            : r.kind == MailHandOver::CC ? "--cc"
                                         : "--bcc",
            r.address);
    }
    // xdg-email writes every line break of the link as CR LF itself.
    const auto lines = [](QString text) {
        // CR LF pairs become bare LF so each break reaches the tool once; a lone CR is left as it
        // is.
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    add("--subject", lines(message.subject));
    add("--body", lines(message.body));
    // arguments() itself filters nothing; send() checks the paths before calling it.
    for (const QString& path : message.attachments)
        add("--attach", path);
    return args;
}

void XdgMailClient::send(const MailHandOver& message, Done done) {
    // Each refusal calls done synchronously and returns before a process exists, which is why done
    // may run before send() returns.
    for (const MailHandOver::Recipient& r : message.recipients) {
        const bool broken = std::any_of(r.address.begin(), r.address.end(), [](QChar c) {
            return c.unicode() < 0x20 || c.unicode() == 0x7F;
        });
        if (broken) {
            // CR and LF are shown escaped so the reason stays on one readable line; other control
            // characters are shown as they are.
            done(false,
                 QStringLiteral("the address \"%1\" holds a line break or another "
                                "control character")
                     .arg(QString(r.address)
                              .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                              .replace(QLatin1Char('\n'), QStringLiteral("\\n"))),
                 {});
            return;
        }
    }
    for (const QString& path : message.attachments) {
        if (!MailHandOver::isSafePath(path)) {
            done(false,
                 QStringLiteral("the attachment %1 has a name the mail client could "
                                "misread")
                     .arg(path),
                 {});
            return;
        }
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (tool.isEmpty()) {
        done(false, QStringLiteral("xdg-email is not installed"), {});
        return;
    }
    // Parented to the client, so destroying the client also ends the process object; each handler
    // below deletes it later on its own path.
    auto* process = new QProcess(this);
    process->setProgram(tool);
    process->setArguments(arguments(message));
    // Merged channels put stderr and stdout into the one readAll() of the finished handler.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::errorOccurred, this, [process, done](QProcess::ProcessError e) {
        // Only a failed start is handled here, since QProcess emits no finished signal then; a
        // crash ends in finished, which reports it.
        if (e != QProcess::FailedToStart)
            return;
        done(false, process->errorString(), {});
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this,
            [process, done, message](int code, QProcess::ExitStatus status) {
                const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
                // Only a normal exit with code 0 counts as handed over, and then both texts stay
                // empty.
                if (status == QProcess::NormalExit && code == 0)
                    done(true, QString(), QString());
                else
                    done(false,
                         status == QProcess::NormalExit ? failureOf(code)
                                                        : QStringLiteral("xdg-email crashed"),
                         outputWithoutMessage(output, message));
                process->deleteLater();
            });
    process->start();
}

QString XdgMailClient::failureOf(int exitCode) {
    switch (exitCode) {
    case 3:
        return QStringLiteral("no program to write e-mail with was found");
    case 4:
        return QStringLiteral("the mail client could not be started");
    // Any other code is reported with its number, as in "xdg-email ended with code 1".
    default:
        return QStringLiteral("xdg-email ended with code %1").arg(exitCode);
    }
}

QString XdgMailClient::outputWithoutMessage(const QString& output, const MailHandOver& message) {
    // The message's own words, as they are and as a link carries them.
    QStringList words;
    for (const QString& line : QString(message.body).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        // Only lines of at least four characters after trimming are looked for, so a short line
        // such as "Hi" does not drop unrelated output. Each is also looked for percent-encoded:
        // "See you" also as "See%20you".
        if (text.size() >= 4) {
            words << text << QString::fromLatin1(QUrl::toPercentEncoding(text));
        }
    }
    if (message.subject.trimmed().size() >= 4)
        words << message.subject.trimmed()
              << QString::fromLatin1(QUrl::toPercentEncoding(message.subject.trimmed()));
    QStringList kept;
    // Once set, it keeps later dropped lines from adding the notice again, so the notice appears
    // once, where the first line was dropped.
    bool left = false;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // The two markers match in any case; the message's words match case-sensitively.
        const bool carries = line.contains(QLatin1String("mailto:"), Qt::CaseInsensitive) ||
                             line.contains(QLatin1String("body="), Qt::CaseInsensitive) ||
                             std::any_of(words.begin(), words.end(),
                                         [&line](const QString& w) { return line.contains(w); });
        if (!carries)
            kept << line;
        else if (!left)
            kept << QStringLiteral("(the lines with the message are left out)");
        left = left || carries;
    }
    // Empty output gives an empty string, and output made only of message lines reduces to the
    // notice.
    return kept.join(QLatin1Char('\n')).trimmed();
}
