/*
 * Checks the mail and web links that HelpLinks builds, and how it finds the help file. It covers
 * the encoding of the feedback and tell-a-friend mailto links, overriding addresses from settings,
 * and searching for the help file across folders in the order given.
 */
#include "help/HelpLinks.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(HelpLinks, FeedbackMailCarriesTheLetterWithEncodedLineBreaks) {
    const HelpLinks links;
    // Fully encoded form, so spaces appear as %20 and line breaks as %0D%0A in the text being
    // compared.
    const QString url = links.tellUsWhatYouThink().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(url.startsWith(QStringLiteral(
        "mailto:pictavo-feedback@kestrova.example?subject=Pictavo%20-%20Feedback&body=")))
        << url.toStdString();
    EXPECT_TRUE(url.contains(QStringLiteral(
        "Dear%20Pictavo%20Support%20Team%2C%0D%0A%0D%0AI%20am%20a%20Pictavo%20user")))
        << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("comments%20in%20any%20way.%0D%0A%0D%0A")));
}

TEST(HelpLinks, TellAFriendHasNoRecipientAndPointsToTheSite) {
    HelpLinks links;
    // An address with its own query and an ampersand tests that the body's encoding keeps it from
    // splitting the mailto query.
    links.website = QStringLiteral("https://example.org/p?a=1&b=2");
    const QUrl url = links.tellAFriend();
    // An empty path means the mailto link names no recipient.
    EXPECT_TRUE(url.path().isEmpty());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject")), QStringLiteral("Pictavo"));
    // Decoded in full, so the address and the CRLF line breaks can be compared as plain text.
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.contains(QStringLiteral("https://example.org/p?a=1&b=2")))
        << "an address with & survives the link";
    EXPECT_TRUE(body.contains(QStringLiteral("\r\n")));
}

TEST(HelpLinks, AddressesComeFromTheSettingsWhenSet) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("WebFAQ"), QStringLiteral("https://faq.example/"));
    // Whitespace alone counts as not set.
    settings.setValue(QStringLiteral("WebForum"), QStringLiteral("  "));
    HelpLinks links;
    const QString forum = links.forum;
    links.load(settings);
    EXPECT_EQ(links.faq, QStringLiteral("https://faq.example/"));
    EXPECT_EQ(links.forum, forum) << "a blank setting keeps the built-in address";
}

TEST(HelpLinks, HelpFileIsLookedUpInOrder) {
    QTemporaryDir a, b;
    // Neither folder has the file yet, so an empty string is returned.
    EXPECT_TRUE(HelpLinks::findHelpFile({a.path(), b.path()}).isEmpty());
    QFile(b.filePath(QStringLiteral("Pictavo.html"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(HelpLinks::findHelpFile({a.path(), b.path()}),
              b.filePath(QStringLiteral("Pictavo.html")));
    // A folder in the first place of the search order is skipped, and the file in the second
    // folder is still found.
    QDir(a.path()).mkdir(QStringLiteral("Pictavo.html")); // a folder is not the help file
    EXPECT_EQ(HelpLinks::findHelpFile({a.path(), b.path()}),
              b.filePath(QStringLiteral("Pictavo.html")));
}
