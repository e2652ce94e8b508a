/*
 * Lets settings replace the built-in Help menu addresses and builds the two mail links from them.
 * load() copies each non-blank setting over its default; tellAFriend() puts the current website
 * and download pages into a prepared message with no recipient, and tellUsWhatYouThink() addresses
 * a prepared message to the feedback mailbox. mailLink() percent-encodes every part itself and
 * parses the result strictly. findHelpFile() searches the folders in the order given.
 */
#include "help/HelpLinks.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

void override(const QSettings& settings, const char* name, QString& target) {
    // Trimmed first, so a setting of only spaces leaves the default in place.
    const QString value = settings.value(QLatin1String(name)).toString().trimmed();
    if (!value.isEmpty())
        target = value;
}

// A mail link; the body's line breaks travel as %0D%0A.
QUrl mailLink(const QString& to, const QString& subject, const QString& body) {
    QString text =
        QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(to, "@"));
    text += QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    // Percent-encoding turns each "\r\n" of the body into %0D%0A and escapes '&' and '=', so the
    // body cannot break the query into further fields.
    text += QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    // Strict mode parses the already encoded text as it is, with no further fixing up.
    return QUrl(text, QUrl::StrictMode);
}

} // namespace

void HelpLinks::load(const QSettings& settings) {
    override(settings, "WebWhatsNew", whatsNew);
    override(settings, "WebFAQ", faq);
    override(settings, "WebForum", forum);
    override(settings, "WebReportBug", reportBug);
    override(settings, "WebSite", website);
    override(settings, "WebDownload", download);
    override(settings, "FeedbackMailbox", feedbackMailbox);
}

QUrl HelpLinks::tellAFriend() const {
    const QString body =
        QStringLiteral("Hi,\r\n\r\n"
                       "I have been using Pictavo to capture my screen, put comments with arrows "
                       "on the pictures and send them by e-mail in a few clicks. "
                       "I think you will find it useful too.\r\n\r\n"
                       "Read about it at %1\r\n"
                       "Download it from %2\r\n")
            .arg(website, download);
    return mailLink(QString(), QStringLiteral("Pictavo"), body);
}

QUrl HelpLinks::tellUsWhatYouThink() const {
    const QString body =
        QStringLiteral("Dear Pictavo Support Team,\r\n\r\n"
                       "I am a Pictavo user and I would like to submit the following\r\n"
                       "comments about Pictavo.\r\n\r\n\r\n"
                       "I understand that you will contact me if you wish to use these\r\n"
                       "comments in any way.\r\n\r\n");
    return mailLink(feedbackMailbox, QStringLiteral("Pictavo - Feedback"), body);
}

QString HelpLinks::findHelpFile(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QLatin1String(HelpFileName));
        // isFile() passes over a folder of the same name.
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
