/*
 * Checks the mail hand-over helpers and the xdg-email client that passes a composed message to the
 * desktop's mail program. Parameterised tables pin down three things: how recipient text is cut
 * into To, CC and BCC entries, how attachment file names are made safe and unique, and which paths
 * count as existing files. The XdgEmail fixture does the end-to-end checks. It writes a shell
 * script, makes it the default mailto handler through XDG_DATA_HOME and XDG_CONFIG_HOME, and puts
 * its folder first on PATH. It then runs XdgMailClient::send and parses the NUL-separated
 * arguments the script recorded. So installHandler must run before handOver and received. The
 * failure tests check that reasons and tool output never repeat the message.
 */
#include "packaging/HandOver.h"
#include "WaitFor.h"
#include "platform/MailClient.h"

#include "../mail/RecipientTextCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using R = MailHandOver::Recipient;

// One row of the Recipients table: the raw To, CC and BCC texts and the exact list
// HandOver::recipients must return, with name used as the test's suffix.
struct RecipientCase {
    const char* name;
    QString to, cc, bcc;
    QList<R> expected;
};

class Recipients : public ::testing::TestWithParam<RecipientCase> {};

TEST_P(Recipients, AreCutTrimmedAndNamed) {
    const RecipientCase& c = GetParam();
    // QList equality also compares order, so every row fixes To before CC before BCC as well as
    // the contents.
    EXPECT_EQ(HandOver::recipients(c.to, c.cc, c.bcc), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    HandOver, Recipients,
    ::testing::Values(RecipientCase{"QuotedNameAndAddress",
                                    QStringLiteral("\"Ann Lee\" <ann@example.org>"),
                                    {},
                                    {},
                                    {{MailHandOver::To, "Ann Lee", "ann@example.org"}}},
                      RecipientCase{"TrailingSeparatorGivesNoEmptyRecipient",
                                    QStringLiteral("ann@example.org;"),
                                    {},
                                    {},
                                    {{MailHandOver::To, "ann@example.org", "ann@example.org"}}},
                      RecipientCase{"BothSeparatorsBlanksAndControlCharacters",
                                    QStringLiteral(" a@x.org ,\tb@x.org;; \n"),
                                    {},
                                    {},
                                    {{MailHandOver::To, "a@x.org", "a@x.org"},
                                     {MailHandOver::To, "b@x.org", "b@x.org"}}},
                      RecipientCase{"NoNameTakesTheAddress",
                                    QStringLiteral(" <a@x.org>"),
                                    {},
                                    {},
                                    {{MailHandOver::To, "a@x.org", "a@x.org"}}},
                      RecipientCase{"ToThenCcThenBcc",
                                    QStringLiteral("t@x.org"),
                                    QStringLiteral("Cy <c@x.org>"),
                                    QStringLiteral("b@x.org"),
                                    {{MailHandOver::To, "t@x.org", "t@x.org"},
                                     {MailHandOver::CC, "Cy", "c@x.org"},
                                     {MailHandOver::BCC, "b@x.org", "b@x.org"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class TypedRecipients : public ::testing::TestWithParam<RecipientTextCase> {};

TEST_P(TypedRecipients, ReachTheMailClientAsTheGrammarReadsThem) {
    QList<R> expected;
    // The shared grammar cases go in through the BCC text alone, so every expected entry is BCC,
    // and a person without a name is expected under their address, the same rule the table above
    // shows.
    for (const MailAddress& p : GetParam().people)
        expected << R{MailHandOver::BCC, p.name.isEmpty() ? p.address : p.name, p.address};
    EXPECT_EQ(HandOver::recipients({}, {}, QString::fromUtf8(GetParam().text)), expected);
}

INSTANTIATE_TEST_SUITE_P(Grammar, TypedRecipients, ::testing::ValuesIn(recipientTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandOver, AttachmentsBodyAndFolder) {
    QTemporaryDir temp;
    const QString kept = temp.filePath(QStringLiteral("kept.txt"));
    // An empty file is enough for existingFiles to find it; the temporary QFile closes when the
    // statement ends.
    QFile(kept).open(QIODevice::WriteOnly);
    // Made only so its path can be passed below and seen dropped along with the missing file and
    // the empty piece between ";;".
    QDir(temp.path()).mkdir(QStringLiteral("a folder"));
    // Missing files, folders and empty pieces are left out.
    EXPECT_EQ(HandOver::existingFiles(kept + ";" + temp.filePath("gone.txt") + ";;" +
                                      temp.filePath("a folder")),
              QStringList{kept});

    // The signature follows the body, with no line break after its last line.
    EXPECT_EQ(HandOver::withSignature(QStringLiteral("Body\r\n"), {"Ann", "Sales"}),
              QStringLiteral("Body\r\n\r\nAnn\r\nSales"));

    // make keeps at most the first 100 attachments: with the 101 paths /f0 to /f100 it must keep
    // only /f0 to /f99.
    QStringList paths;
    for (int i = 0; i < 101; ++i)
        paths << QStringLiteral("/f%1").arg(i);
    const MailHandOver message = HandOver::make("a@x.org", {}, {}, "S", "B", paths);
    EXPECT_EQ(message.attachments, paths.mid(0, 100));

    // Each hand-over has a folder of its own in our temporary folder.
    const QString first = HandOver::makeAttachmentFolder(temp.path());
    const QString second = HandOver::makeAttachmentFolder(temp.path());
    // The folder must end in PV_ATT_, exactly six digits and a slash, for example
    // .../PV_ATT_123456/; the trailing slash lets callers append a file name directly, as the
    // moveInto test does.
    const QRegularExpression form(QStringLiteral("/PV_ATT_[0-9]{6}/$"));
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_TRUE(first.startsWith(temp.path() + QLatin1Char('/')));
    QString why;
    // Given a regular file as the parent, makeAttachmentFolder must return an empty string and
    // fill why, its optional out-parameter for the reason.
    EXPECT_TRUE(HandOver::makeAttachmentFolder(kept, &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}

// file is the name passed to MailHandOver::safeFileName; safe is the exact result expected.
struct NameCase {
    const char* name;
    QString file;
    QString safe;
};

class SafeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeNames, KeepLettersDigitsAndTheExtension) {
    const QString safe = MailHandOver::safeFileName(GetParam().file);
    EXPECT_EQ(safe, GetParam().safe);
    // Running safeFileName on its own output must change nothing, and that result inside a PV_ATT_
    // folder must pass isSafePath, so every name it produces is also accepted later.
    EXPECT_EQ(MailHandOver::safeFileName(safe), safe);
    EXPECT_TRUE(MailHandOver::isSafePath(QStringLiteral("/tmp/PV_ATT_123456/") + safe));
}

// Quotes, commas, semicolons, backslashes, backticks, '=' and runs of blanks or controls become
// one space between kept text and vanish at the ends. Leading dashes and dots go, and letters of
// any script stay. A name with nothing left becomes Picture, keeping a surviving extension, so
// ".'';.jpg" gives "Picture.jpg".
INSTANTIATE_TEST_SUITE_P(
    HandOver, SafeNames,
    ::testing::Values(NameCase{"QuotesAndCommasOfAComposeLine", "a',bcc='evil@evil.example',x='.pv",
                               "a bcc evil evil.example x.pv"},
                      NameCase{"LeadingDashes", "--attach=-rf.jpg", "attach -rf.jpg"},
                      NameCase{"QuotesSemicolonsBackslashes", "\"q\";x\\y`.png", "q x y.png"},
                      NameCase{"RunsOfBlanksAndControls", "a  \t\r\n b.jpg", "a b.jpg"},
                      NameCase{"OtherScripts", "Отчёт 日本語 2026.jpg", "Отчёт 日本語 2026.jpg"},
                      NameCase{"LeadingDotAndNothingLeft", ".'';.jpg", "Picture.jpg"},
                      NameCase{"Empty", "", "Picture"},
                      NameCase{"ExtensionOfSymbolsIsDropped", "shot.j'g", "shot.jg"},
                      NameCase{"NoExtension", "notes", "notes"},
                      NameCase{"InnerDotsStay", "x.tar.gz", "x.tar.gz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandOver, NoTwoFilesTravelUnderOneName) {
    // handOverNames makes each name safe, then adds -2 before the extension on a clash, ignoring
    // case. Shot.jpg takes the name, so /b/shot.jpg becomes shot-2.jpg. The real /e/shot-2.jpg
    // then clashes with that one and becomes shot-2-2.jpg. "shot" without an extension does not
    // clash with "Shot.jpg".
    EXPECT_EQ(HandOver::handOverNames({"/a/Shot.jpg", "/b/shot.jpg", "/c/sh'ot.jpg", "/d/shot",
                                       "/e/shot-2.jpg", "/f/'.jpg", "/g/,.jpg"}),
              (QStringList{"Shot.jpg", "shot-2.jpg", "sh ot.jpg", "shot", "shot-2-2.jpg",
                           "Picture.jpg", "Picture-2.jpg"}));
    // isSafePath refuses a comma anywhere in the path, the folder included, and a file name that
    // starts with a dash.
    EXPECT_FALSE(MailHandOver::isSafePath("/tmp/a,b/x.jpg"));
    EXPECT_FALSE(MailHandOver::isSafePath("/tmp/-x.jpg"));
}

// A desktop whose default mail handler is a recording stand-in, reached
// through the real xdg-email.
class XdgEmail : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir temp;
    // File the handler script writes its arguments to, each followed by a NUL byte.
    QString record;
    // PATH as it was before installHandler put the script folder first; TearDown restores it.
    QByteArray oldPath;
    QString lastDetails; // of the last hand-over

    void SetUp() override {
        // These are cleared so no value from the session running the tests steers which handler
        // xdg-email picks or what it falls back on.
        for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "MAILER",
                                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
            qunsetenv(variable);
        // xdg-open asks for a display before it looks for a link's handler;
        // none is ever opened.
        qputenv("DISPLAY", ":4242");
        oldPath = qgetenv("PATH");
        record = temp.filePath(QStringLiteral("record"));
    }
    void TearDown() override {
        qputenv("PATH", oldPath);
        // Removing mimeapps.list keeps a later test, such as NoMailClientIsReported, from finding
        // a mailto default left by an earlier one.
        QFile::remove(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/mimeapps.list");
    }

    // The stand-in, named `program`, as the default handler of mailto links.
    void installHandler(const QString& program) {
        const QString bin = temp.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString script = bin + QLatin1Char('/') + program;
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Ending each argument with a NUL byte lets received split arguments that contain spaces,
        // quotes or newlines.
        file.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record.toUtf8() + "'\n");
        file.close();
        // Owner-only permissions are enough for the test process to run the script.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script folder goes first so this script is found ahead of any installed program with
        // the same name.
        qputenv("PATH", bin.toUtf8() + ':' + oldPath);

        const QString apps = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/applications";
        QDir().mkpath(apps);
        QFile desktop(apps + QLatin1Char('/') + program + QStringLiteral(".desktop"));
        ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
        // %u hands the mailto link to the script as a single argument.
        desktop.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.toUtf8() +
                      " %u\nMimeType=x-scheme-handler/mailto;\n");
        desktop.close();
        QFile list(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/mimeapps.list");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // Names the desktop entry written above as the default application for mailto links.
        list.write("[Default Applications]\nx-scheme-handler/mailto=" + program.toUtf8() +
                   ".desktop\n");
    }

    // Sends with a fresh XdgMailClient and waits up to 30 seconds for its callback. The callback's
    // ok flag and short reason become the result, and its longer details go to lastDetails. A
    // timeout fails the expectation and returns false with "timed out".
    std::pair<bool, QString> handOver(const MailHandOver& message) {
        XdgMailClient client;
        std::optional<std::pair<bool, QString>> result;
        client.send(message, [&](bool ok, const QString& why, const QString& details) {
            result.emplace(ok, why);
            lastDetails = details;
        });
        EXPECT_TRUE(
            waitUntil([&] { return result.has_value(); }, "the hand-over's outcome", 30000));
        return result.value_or(std::pair{false, QStringLiteral("timed out")});
    }

    // What the stand-in received, as field -> values, whichever form
    // xdg-email chose for it.
    QMultiMap<QString, QString> received() {
        QFile file(record);
        // The handler runs in its own process, so the record may appear only after send reported
        // success; it is given up to 5 seconds.
        EXPECT_TRUE(waitUntil([&] { return file.exists(); }, "the handler's record", 5000));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> args = file.readAll().split('\0');
        QMultiMap<QString, QString> fields;
        // Two forms are read: a -compose first argument followed by one comma-separated field
        // string, or a single mailto link.
        if (args.value(0) == "-compose") {
            // to='a,b,',cc='c,',subject=...,body=...,attachment='p,q'
            static const QRegularExpression field(QStringLiteral("(\\w+)=('([^']*)'|[^,]*)"));
            for (const auto& m : field.globalMatch(QString::fromUtf8(args.value(1)))) {
                // A value counts as quoted when capture 3 took part or capture 2 starts with a
                // quote, so an empty '' value is also treated as quoted.
                const bool quoted = !m.captured(3).isNull() || m.captured(2).startsWith('\'');
                const QString value = quoted ? m.captured(3) : m.captured(2);
                // attachment is stored as attach so both forms are compared under one key.
                const QString key = m.captured(1) == "attachment" ? "attach" : m.captured(1);
                // A quoted list such as to='a,b,' splits on commas with empty pieces dropped; each
                // piece is then percent-decoded.
                for (const QString& piece :
                     quoted ? value.split(',', Qt::SkipEmptyParts) : QStringList{value})
                    fields.insert(key, QUrl::fromPercentEncoding(piece.toUtf8()));
            }
            return fields;
        }
        const QString link = QString::fromUtf8(args.value(0));
        EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:"))) << link.toStdString();
        // The 7 characters of "mailto:" are skipped; the addresses before the first ? become the
        // To field.
        const QString head = link.mid(7).section('?', 0, 0);
        if (!head.isEmpty())
            fields.insert("to", QUrl::fromPercentEncoding(head.toUtf8()));
        for (const QString& pair : link.section('?', 1).split('&', Qt::SkipEmptyParts))
            fields.insert(pair.section('=', 0, 0),
                          QUrl::fromPercentEncoding(pair.section('=', 1).toUtf8()));
        return fields;
    }
};

TEST_P(XdgEmail, TheMailHandlerReceivesTheWholeMessageAndNoShellReadsIt) {
    installHandler(QString::fromLatin1(GetParam()));
    const QString marker = temp.filePath(QStringLiteral("ran"));
    // The subject holds quotes, $(...) and backtick substitutions that would create marker if any
    // shell evaluated it, plus a newline.
    const QString subject =
        QStringLiteral("Say \"hi\" $(touch %1) `touch %1` it's\nnext").arg(marker);
    QStringList files;
    // One name has a space, which both argument forms must carry intact.
    for (const char* name : {"screen01.jpg", "screen 02.jpg"}) {
        files << temp.filePath(QLatin1String(name));
        QFile(files.last()).open(QIODevice::WriteOnly);
    }
    MailHandOver message{
        HandOver::recipients(QStringLiteral("Ann <ann@example.org>; bo@x.org"),
                             QStringLiteral("cc@x.org"), QStringLiteral("bcc@x.org")),
        subject, QStringLiteral("Line one\r\n   Comment 1 [T] : Look here"), files};

    const auto [ok, why] = handOver(message);
    ASSERT_TRUE(ok) << why.toStdString();
    const QMultiMap<QString, QString> got = received();
    QStringList to = got.values("to");
    // Sorted so the order the addresses arrive in does not matter.
    std::sort(to.begin(), to.end());
    EXPECT_EQ(to, (QStringList{"ann@example.org", "bo@x.org"}));
    EXPECT_EQ(got.values("cc"), QStringList{"cc@x.org"});
    EXPECT_EQ(got.values("bcc"), QStringList{"bcc@x.org"});
    // A mailto link breaks lines with CR LF, whatever the text had.
    EXPECT_EQ(got.value("subject"), QString(subject).replace("\n", "\r\n"));
    // The body already breaks lines with CR LF, so it must arrive unchanged.
    EXPECT_EQ(got.value("body"), message.body);
    QStringList attached = got.values("attach");
    std::sort(attached.begin(), attached.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(attached, files);
    // An absent marker shows that no shell evaluated the subject.
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_P(XdgEmail, HostileAttachmentNamesAddNoRecipient) {
    installHandler(QString::fromLatin1(GetParam()));
    const QString hostile = temp.filePath(QStringLiteral("a',bcc='evil@evil.example',x='.pv"));
    const QString made = temp.filePath(QStringLiteral("--bcc=evil@evil.example.jpg"));
    for (const QString& path : {hostile, made}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("picture");
    }
    QString why;
    const QString folder = HandOver::makeAttachmentFolder(temp.path(), &why);
    // moveInto takes files to move, then files to copy, into the folder. Each name goes through
    // safeFileName, so made's leading dashes, '=' and '@' turn into the trimmed and spaced name
    // expected below. The expected list has the moved file first.
    const std::optional<QStringList> files = HandOver::moveInto(folder, {made}, {hostile}, &why);
    ASSERT_TRUE(files) << why.toStdString();
    EXPECT_EQ(*files, (QStringList{folder + "bcc evil evil.example.jpg",
                                   folder + "a bcc evil evil.example x.pv"}));
    EXPECT_TRUE(QFileInfo::exists(hostile)) << "the user's own file is only copied";

    const auto [ok, reason] = handOver(HandOver::make("ann@example.org", {}, {}, "S", "B", *files));
    ASSERT_TRUE(ok) << reason.toStdString();
    const QMultiMap<QString, QString> got = received();
    EXPECT_EQ(got.values("to"), QStringList{"ann@example.org"});
    // No bcc key at all: the quotes and commas kept out of the names cannot open a new field in
    // either form.
    EXPECT_FALSE(got.contains("bcc"));
    QStringList attached = got.values("attach");
    std::sort(attached.begin(), attached.end());
    EXPECT_EQ(attached, (QStringList{folder + "a bcc evil evil.example x.pv",
                                     folder + "bcc evil evil.example.jpg"}));
}

INSTANTIATE_TEST_SUITE_P(HandOver, XdgEmail,
                         ::testing::Values("pictavo-mail-recorder", "thunderbird"),
                         [](const auto& info) {
                             // The two handler program names run both fixture tests; the names
                             // shown for them come from the index, not from the program names.
                             return std::string(info.index == 0 ? "GenericHandler"
                                                                : "ThunderbirdForm");
                         });

TEST(HandOver, ToolOutputLosesEveryLineThatCarriesTheMessage) {
    const MailHandOver message{
        {}, QStringLiteral("Plans"), QStringLiteral("Meet at noon\nBring keys"), {}};
    const QString output = QStringLiteral(
        "xdg-email: no method available for opening 'mailto:a@x.org?body=Meet%20at%20noon'\n"
        "gio: Operation not supported\n"
        "thunderbird -compose \"to='a@x.org',body='Bring keys'\"\n"
        "  Bring keys\n"
        "exit 3");
    // Each line here that holds part of the subject or body is dropped: the xdg-email line with
    // the percent-encoded first body line, the compose line and the indented second line. One note
    // line heads the result, and the other lines keep their order.
    const QString shown = XdgMailClient::outputWithoutMessage(output, message);
    EXPECT_EQ(shown, QStringLiteral("(the lines with the message are left out)\n"
                                    "gio: Operation not supported\nexit 3"));
}

TEST_F(XdgEmail, NoMailClientIsReported) {
    // No browser to fall back on: a desktop without a mail handler fails.
    qputenv("BROWSER", "pictavo-no-browser");
    const QString body = QStringLiteral("Salary figures for the board only\r\nsecond line");
    const auto [ok, why] =
        handOver({HandOver::recipients("a@x.org", {}, {}), "Quarterly numbers", body, {}});
    EXPECT_FALSE(ok);
    // A short reason; the tool's output apart, and never the message.
    EXPECT_FALSE(why.isEmpty());
    // The reason must stay under 80 characters, while the tool's output is expected in
    // lastDetails, which must not be empty.
    EXPECT_LT(why.size(), 80) << why.toStdString();
    EXPECT_FALSE(lastDetails.isEmpty());
    // Neither text may contain the link, the body in plain or percent-encoded form, or the
    // subject.
    for (const QString& text : {why, lastDetails}) {
        EXPECT_FALSE(text.contains(QStringLiteral("mailto:"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Salary"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Salary%20figures"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Quarterly"))) << text.toStdString();
    }

    // A name the client could misread never reaches it.
    const auto [taken, refusal] =
        handOver({{}, "S", "B", {temp.filePath(QStringLiteral("a',bcc='x@evil.example'.pv"))}});
    // An attachment whose name could close a quoted compose field is refused, with a reason
    // containing "could misread".
    EXPECT_FALSE(taken);
    EXPECT_TRUE(refusal.contains(QStringLiteral("could misread"))) << refusal.toStdString();
    const auto [linked, broken] =
        handOver({HandOver::recipients("a@x.org\r\nbcc=x@evil.example", {}, {}), "S", "B", {}});
    // An address holding CR LF is refused, and the reason quotes it with the line break written as
    // \r\n.
    EXPECT_FALSE(linked);
    EXPECT_TRUE(broken.startsWith(QStringLiteral("the address \"a@x.org\\r\\nbcc")))
        << broken.toStdString();

    // With only the temporary folder on PATH, xdg-email cannot be found, so even an empty message
    // fails with exactly this reason; TearDown restores PATH.
    qputenv("PATH", temp.path().toUtf8());
    const auto [found, reason] = handOver({});
    EXPECT_FALSE(found);
    EXPECT_EQ(reason, QStringLiteral("xdg-email is not installed"));
}

} // namespace
