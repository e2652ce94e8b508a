#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QSettings;

// The targets of the Help menu: the help file and the maker's web pages and
// mailboxes.  The addresses are settings, so a site move needs no new build;
// they are read from the main key and never written back.
struct HelpLinks {
    QString whatsNew = QStringLiteral("https://www.kestrova.example/pictavo/whats-new");
    QString faq = QStringLiteral("https://www.kestrova.example/pictavo/faq");
    QString forum = QStringLiteral("https://forum.kestrova.example/c/pictavo");
    QString reportBug = QStringLiteral("https://www.kestrova.example/pictavo/report-a-bug");
    QString website = QStringLiteral("https://www.kestrova.example/pictavo");
    QString download = QStringLiteral("https://www.kestrova.example/pictavo/download");
    QString feedbackMailbox = QStringLiteral("pictavo-feedback@kestrova.example");

    static constexpr char HelpFileName[] = "Pictavo.html";
    static constexpr char HelpMissingText[] = "Pictavo Help file not found!";

    // Overrides from the settings ("WebWhatsNew", "WebFAQ", "WebForum",
    // "WebReportBug", "WebSite", "WebDownload", "FeedbackMailbox").
    void load(const QSettings& settings);

    QUrl tellAFriend() const;
    QUrl tellUsWhatYouThink() const;

    // The first of the folders that holds the help file; empty when none.
    static QString findHelpFile(const QStringList& folders);
};
