/*
 * Checks the self-extracting archive the program builds, both as a mail attachment and as a file
 * run under wine. The first test configures a local SMTP account and the SelfExtracted Zip format.
 * It sends a picture through the Outbox using the accessibility driver, then takes the .exe from
 * the received mail and runs it with -d into a chosen folder. The second test builds an archive
 * directly with ZipArchive::write and makeSelfExtracting and starts it with no arguments on the
 * test display. It answers the folder dialog with xdotool, cancelling once and accepting once.
 */
#include "AccessibleProgramTest.h"
#include "ParsedMail.h"
#include "SmtpServer.h"
#include "WineProgram.h"
#include "packaging/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A user sends a picture as "SelfExtracted Zip" through the Outbox.  The
// recipient gets one "<subject>.exe", typed as a Windows program, and
// running it as a Windows user would (here under wine) gives back the
// picture.
class SelfExtractorEndToEnd : public AccessibleProgramTest {
protected:
    // Empty until SetUp has passed the base setup and the wine check, so no server is started on a
    // machine without wine.
    std::optional<SmtpServer> server;

    // Wine is checked first. On a failure, the text that missing() returns is printed as the
    // reason.
    void SetUp() override {
        AccessibleProgramTest::SetUp();
        ASSERT_TRUE(WineProgram::missing().isEmpty()) << WineProgram::missing().toStdString();
        // A plain-text server. Its port, which must be nonzero, becomes the account's SMTP port
        // below.
        server.emplace(QStringList{QStringLiteral("--tls"), QStringLiteral("none")});
        ASSERT_NE(server->port, 0);
        // The values reach the file when config goes out of scope at the end of SetUp, before the
        // test starts the program.
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("UseDefaultEmailClient"), 0);
        config.setValue(QStringLiteral("Format"), 2); // SelfExtracted Zip
        config.setValue(QStringLiteral("MoveToSentItems"), 1);
        config.setValue(QStringLiteral("AccountCount"), 1);
        config.setValue(QStringLiteral("AccountSelected"), 0);
        config.setValue(QStringLiteral("EmailAccount_0"), QStringLiteral("Local"));
        config.setValue(QStringLiteral("FromName_0"), QStringLiteral("Pat Tester"));
        config.setValue(QStringLiteral("FromEmail_0"), QStringLiteral("pat@example.org"));
        config.setValue(QStringLiteral("SMTPServer_0"), QStringLiteral("127.0.0.1"));
        config.setValue(QStringLiteral("SMTPPort_0"), server->port);
        config.setValue(QStringLiteral("SMTPSecurity_0"), QStringLiteral("None"));
        config.setValue(QStringLiteral("SMTPAuthenticate_0"), 0);
    }
};

TEST_F(SelfExtractorEndToEnd, TheRecipientRunsTheArchiveAndGetsThePicture) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(0xff3366cc);
    const QString picture = home.filePath(QStringLiteral("shot.jpg"));
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(program.start({picture}));
    ASSERT_TRUE(program.waitForMainWindow(true));

    // Tabs, fields and buttons are found by accessible name and role. A control that cannot be
    // found makes click or type return false.
    ASSERT_TRUE(ui.click({QStringLiteral("EMail"), QStringLiteral("page tab")}));
    ASSERT_TRUE(ui.type({QStringLiteral("To:"), QStringLiteral("text")},
                        QStringLiteral("ann@example.org")));
    ASSERT_TRUE(ui.type({QStringLiteral("Subject:"), QStringLiteral("text")},
                        QStringLiteral("Blue square")));
    ASSERT_TRUE(ui.click({QStringLiteral("Send"), QStringLiteral("push button")}));
    const QString outbox = QStringLiteral("Manage Outbox");
    ASSERT_TRUE(ui.waitForWindow(outbox, true, 30000)) << "the Outbox opens with the message";
    ASSERT_TRUE(ui.click({QStringLiteral("Send"), QStringLiteral("push button"), outbox}));
    // message(1) is the first message the server received, and it has no value until delivery.
    ASSERT_TRUE(waitUntil([&] { return server->message(1).has_value(); },
                          QStringLiteral("the message at the server"), 30000));

    const ParsedMail mail = parseMail(*server->message(1));
    ASSERT_TRUE(mail.ok) << mail.error.toStdString();
    ASSERT_EQ(mail.attachments().size(), 1);
    const QJsonObject attachment = mail.attachments().first().toObject();
    // The name is the subject with its space removed, plus .exe: "Blue square" gives
    // "Bluesquare.exe".
    EXPECT_EQ(attachment[QStringLiteral("filename")].toString(), QStringLiteral("Bluesquare.exe"));
    EXPECT_EQ(attachment[QStringLiteral("type")].toString(),
              QStringLiteral("application/x-ms-dos-executable"));
    // The parsed attachment carries its body as hex text, which is turned back into bytes. "MZ" is
    // the signature at the start of DOS and Windows executables.
    const QByteArray bytes =
        QByteArray::fromHex(attachment[QStringLiteral("hex")].toString().toLatin1());
    ASSERT_TRUE(bytes.startsWith("MZ")) << "a Windows program";

    const QString received = home.filePath(QStringLiteral("Downloads/Bluesquare.exe"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(received).path()));
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QString folder = home.filePath(QStringLiteral("Downloads/Pictures"));
    WineProgram wine;
    // Runs the received program under wine with -d and the folder in Windows separators. No dialog
    // is answered here, so the folder must come from the command line.
    const WineProgram::Result run =
        wine.run(received, {QStringLiteral("-d"), QDir::toNativeSeparators(folder)});
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    // Exactly one file, with the original's name, so the archive keeps the base name and no folder
    // path.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("shot.jpg")});
    const QImage sent(folder + QStringLiteral("/shot.jpg"));
    ASSERT_EQ(sent.size(), image.size());
    const QRgb middle = sent.pixel(160, 100);
    // JPEG is lossy, so the middle pixel only has to be within 7 of the fill colour in each
    // channel.
    EXPECT_TRUE(std::abs(qRed(middle) - 0x33) < 8 && std::abs(qGreen(middle) - 0x66) < 8 &&
                std::abs(qBlue(middle) - 0xcc) < 8);
}

// Opened with a double click, the archive asks for a folder with the
// Windows folder dialog, which starts in the user's Pictures: Cancel writes
// nothing and ends; OK extracts there.
TEST(SelfExtractorDialog, AsksForTheFolderAndExtractsIntoTheChosenOne) {
    // A plain TEST without the fixture. It needs the shared display for the dialog and wine, and
    // it uses the real home folder's Pictures.
    ASSERT_FALSE(TestEnvironment::display().isEmpty());
    ASSERT_TRUE(WineProgram::missing().isEmpty()) << WineProgram::missing().toStdString();
    // Wine's Pictures is this folder when it exists as the prefix is made.
    const QString pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    // The cancel case expects this folder to stay empty, so it must hold nothing before the test
    // runs.
    ASSERT_TRUE(QDir().mkpath(pictures));
    QTemporaryDir temp;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(0xff3366cc);
    const QString shot = temp.filePath(QStringLiteral("shot.jpg"));
    ASSERT_TRUE(image.save(shot));
    const QString zip = temp.filePath(QStringLiteral("shots.zip"));
    const QString exe = temp.filePath(QStringLiteral("shots.exe"));
    QString why;
    // Both calls return false with a reason in why. makeSelfExtracting joins the zip with the stub
    // named by the build macro to make exe.
    ASSERT_TRUE(ZipArchive::write(zip, {shot}, {}, &why)) << why.toStdString();
    ASSERT_TRUE(ZipArchive::makeSelfExtracting(zip, exe, QStringLiteral(PICTAVO_SFX_STUB), &why))
        << why.toStdString();

    WineProgram wine;
    // Finds the first visible window titled exactly "Browse for Folder", waiting up to four
    // minutes. It activates that window and sends the key to it, and returns false only if no such
    // window appears.
    const auto answerDialog = [&](const char* key) {
        QString window;
        // The first start makes the prefix: slow on a busy machine.
        if (!waitUntil(
                [&] {
                    // xdotool search prints one window id per line; only the first is kept.
                    window = ProgramUnderTest::xdotool(
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral("^Browse for Folder$")})
                                 .section(QLatin1Char('\n'), 0, 0)
                                 .trimmed();
                    return !window.isEmpty();
                },
                QStringLiteral("the folder dialog"), 240000))
            return false;
        ProgramUnderTest::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        ProgramUnderTest::xdotool(
            {QStringLiteral("key"), QStringLiteral("--window"), window, QLatin1String(key)});
        return true;
    };

    // Starts the archive without arguments and goes straight on to the dialog; finish() later
    // gives the exit code and error text.
    wine.start(exe, {}, TestEnvironment::display());
    ASSERT_TRUE(answerDialog("Escape"));
    const WineProgram::Result cancelled = wine.finish();
    // Cancelling ends with code 1 and leaves Pictures, the folder the dialog starts in, empty.
    EXPECT_EQ(cancelled.code, 1) << cancelled.errors.toStdString();
    EXPECT_TRUE(QDir(pictures).isEmpty());

    wine.start(exe, {}, TestEnvironment::display());
    // Return accepts the dialog's starting folder, so the file is expected in Pictures.
    ASSERT_TRUE(answerDialog("Return"));
    const WineProgram::Result extracted = wine.finish();
    ASSERT_EQ(extracted.code, 0) << extracted.errors.toStdString();
    QFile original(shot);
    QFile copy(pictures + QStringLiteral("/shot.jpg"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    // Compared byte for byte, so any re-encoding of the JPEG during extraction fails.
    EXPECT_TRUE(copy.readAll() == original.readAll());
}

} // namespace
