#include "AccessibleProgramTest.h"
#include "ParsedMail.h"
#include "ProgramUnderTest.h"
#include "SmtpServer.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "WaitFor.h"
#include "document/ImageFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Program = ProgramUnderTest;

// firstQuadrantPixel matches this colour within 6 per channel.
constexpr QRgb Quadrant = 0xffd03020; // the test window's top-left colour
// Compared exactly with a screenshot pixel, so any change to this colour makes waitForGrip time
// out.
constexpr QRgb Grip = 0xffece9d8;     // the comment editor's grip
// Title of the recipient picker that Forward opens.
const QString Picker = QStringLiteral("Select email recipients");

// True when red, green and blue each differ by at most tolerance; alpha is ignored.
bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The first pixel, in reading order, of the test window's top-left colour.
std::optional<QPoint> firstQuadrantPixel(const QImage& image, const QRect& within = {}) {
    // A null within means the whole image. Otherwise within is clipped to the image, so pixel()
    // never reads outside it. Rows are scanned top to bottom, each from left to right.
    const QRect area = within.isNull() ? image.rect() : within & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixel(x, y), Quadrant, 6))
                return QPoint(x, y);
    return std::nullopt;
}

// A user captures the desktop with the hot key, draws a comment on the
// capture, writes a recipient and a subject and presses Send, with the
// Outbox chosen over the desktop's mail client and the Zip format.  The
// message waits in the Outbox with an archive of the annotated picture;
// Send in the Outbox window takes it to a real SMTP server, and it moves to
// Sent Items.
class SendEndToEnd : public AccessibleProgramTest {
protected:
    // Empty until useServer. The desktop-client test never calls it.
    std::optional<SmtpServer> server;

    // Defaults for all three tests: the Outbox instead of the desktop client, Zip format, moving
    // to Sent Items, and one selected account at 127.0.0.1. Port, security and login come from
    // useServer, and the last test overrides the client and format. The values are written when
    // config goes out of scope.
    void SetUp() override {
        AccessibleProgramTest::SetUp();
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("UseDefaultEmailClient"), 0);
        config.setValue(QStringLiteral("Format"), 1); // Zip
        config.setValue(QStringLiteral("MoveToSentItems"), 1);
        config.setValue(QStringLiteral("AccountCount"), 1);
        config.setValue(QStringLiteral("AccountSelected"), 0);
        config.setValue(QStringLiteral("EmailAccount_0"), QStringLiteral("Local"));
        config.setValue(QStringLiteral("FromName_0"), QStringLiteral("Pat Tester"));
        config.setValue(QStringLiteral("FromEmail_0"), QStringLiteral("pat@example.org"));
        config.setValue(QStringLiteral("SMTPServer_0"), QStringLiteral("127.0.0.1"));
    }
    // The server the account sends to; a login is asked for when `user` is given.
    void useServer(const QStringList& options, const QString& security, const QString& user = {}) {
        // Must run before program.start so the account's port, security and login settings are in
        // the config. An empty user sets authentication off. emplace replaces any earlier server.
        server.emplace(options);
        ASSERT_NE(server->port, 0);
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("SMTPPort_0"), server->port);
        config.setValue(QStringLiteral("SMTPSecurity_0"), security);
        config.setValue(QStringLiteral("SMTPAuthenticate_0"), user.isEmpty() ? 0 : 1);
        config.setValue(QStringLiteral("SMTPUser_0"), user);
    }

    // Moves the pointer, then, when an action is given, performs it with button 1: mousedown,
    // mouseup or click.
    void mouse(const QPoint& at, const char* action = nullptr) {
        Program::xdotool(
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        if (action)
            Program::xdotool({QLatin1String(action), QStringLiteral("1")});
    }
    // A flat blue picture, opened as a tab by a fresh start; null on failure.
    QImage startWithPicture() {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(0xff3366cc);
        const QString picture = home.filePath(QStringLiteral("shot.jpg"));
        if (!image.save(picture) || !program.start({picture}) || !program.waitForMainWindow(true))
            return {};
        return image;
    }
    // The message written on the "EMail" page, then sent.
    bool composeAndSend(const QString& to, const QString& subject) {
        // Stops at the first step that fails, through && short-circuiting, and returns false.
        return ui.click({QStringLiteral("EMail"), QStringLiteral("page tab")}) &&
               ui.type({QStringLiteral("To:"), QStringLiteral("text")}, to) &&
               ui.type({QStringLiteral("Subject:"), QStringLiteral("text")}, subject) &&
               ui.click({QStringLiteral("Send"), QStringLiteral("push button")});
    }
    ::testing::AssertionResult waitForGrip(const QPoint& at, bool shown) {
        // Takes a fresh screenshot on each poll and compares one pixel exactly with Grip. shown
        // chooses between waiting for the grip to appear and waiting for it to vanish.
        return waitUntil([&] { return (Program::screenshot().pixel(at) == Grip) == shown; },
                         shown ? QStringLiteral("the grip shown")
                               : QStringLiteral("the grip gone"));
    }
};

TEST_F(SendEndToEnd, AnAnnotatedCaptureGoesThroughTheOutboxToTheServer) {
    useServer({QStringLiteral("--tls"), QStringLiteral("none")}, QStringLiteral("None"));
    TestWindow target(QRect(100, 120, 420, 300), QRect(300, 200, 80, 30));
    ASSERT_FALSE(target.window.isEmpty());
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntilStarted());
    ASSERT_TRUE(program.waitUntilHotKeysHeld());

    // The capture, and where its picture shows on the screen.
    Program::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F2")});
    // The first capture in a fresh temp folder is expected to be saved as screen01.pvt.
    const QString document = program.tempFolder() + QStringLiteral("/screen01.pvt");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(document); }, document));
    ASSERT_TRUE(program.waitForMainWindow(true));
    const auto capture = ImageFiles::loadImageFile(document);
    ASSERT_TRUE(capture);
    // The test window's red quadrant marks one known point both in the captured picture and on
    // screen. The difference between the two positions is the picture's origin.
    const auto inPicture = firstQuadrantPixel(capture->image);
    ASSERT_TRUE(inPicture) << "the test window is in the capture";
    const auto view = ui.waitFor({QStringLiteral("screen01"), QStringLiteral("filler")});
    ASSERT_TRUE(view) << "the picture's view";
    // Only the view's area is searched, so the real test window elsewhere on the screen is not
    // matched.
    const auto onScreen = firstQuadrantPixel(Program::steadyScreenshot(), view->area);
    ASSERT_TRUE(onScreen) << "the capture shown in the main window";
    // For example, picture pixel (110, 130) shown at screen (350, 400) gives o = (240, 270).
    // Adding o to any picture point gives the screen point to click.
    const QPoint o = *onScreen - *inPicture; // the picture's origin on the screen
    const QPoint tip = *inPicture + QPoint(60, 50);
    // The drag ends 120 to the right of and 40 below the tip, which is where the comment's box is
    // dropped.
    const QPoint box = tip + QPoint(120, 40);

    // A comment dragged out of a point of the window's red quadrant.
    mouse(o + tip, "mousedown");
    // Intermediate moves between press and release, ending on the box.
    for (const QPoint step : {QPoint(20, 10), QPoint(80, 25), QPoint(120, 40)})
        mouse(o + tip + step);
    mouse(o + box, "mouseup");
    // The grip is looked for 211 to the right of and 112 below the drop point on screen.
    const QPoint grip = o + box + QPoint(209 + 2, 110 + 2);
    ASSERT_TRUE(waitForGrip(grip, true)) << "the editor opens on the new comment";
    Program::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                      QStringLiteral("Look here")});
    // This click lands 160 below the box's drop point, inside the picture, and closes the editor.
    mouse(o + *inPicture + QPoint(20, 250), "click");
    ASSERT_TRUE(waitForGrip(grip, false)) << "the editor closes";

    ASSERT_TRUE(composeAndSend(QStringLiteral("Ann Example <ann@example.org>"),
                               QStringLiteral("The red corner")));
    const QString outbox = QStringLiteral("Manage Outbox");
    ASSERT_TRUE(ui.waitForWindow(outbox, true, 30000)) << "the Outbox opens with the message";

    // Queued: one message with one archive, which holds the annotated picture.
    ASSERT_EQ(sqlite(database, QStringLiteral("SELECT count(*) FROM Outbox")), QStringLiteral("1"));
    EXPECT_EQ(sqlite(database, QStringLiteral("SELECT Subject FROM Outbox")),
              QStringLiteral("The red corner"));
    const QString archive = home.filePath(QStringLiteral("stored.zip"));
    // The stored name is a colon followed by the subject without spaces: "The red corner" gives
    // ":Theredcorner.zip". The mailed filename is checked later as the same name without the
    // colon.
    ASSERT_EQ(sqlite(database, QStringLiteral("SELECT AttachmentFileName FROM Attachment")),
              QStringLiteral(":Theredcorner.zip"))
        << "stored with the message, named after the subject";
    // writefile is the sqlite3 shell function that writes a blob to a file. The archive is copied
    // out so that unzip, and later the comparison with the mailed bytes, can read it.
    sqlite(database,
           QStringLiteral("SELECT writefile('%1', AttachmentBody) FROM Attachment").arg(archive));
    int rc = -1;
    // unzip -tq tests the archive, and rc receives its exit status, which is 0 when the archive is
    // sound.
    Program::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}, &rc);
    ASSERT_EQ(rc, 0) << "unzip -t accepts the stored archive";
    const QString listing = Program::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    // Exactly one entry, the document's name with .jpg, so the picture is packed as JPEG rather
    // than as the .pvt document.
    ASSERT_EQ(listing.trimmed(), QStringLiteral("screen01.jpg"));
    QImage sent;
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive});
        ASSERT_TRUE(unzip.waitForFinished(20000));
        ASSERT_TRUE(sent.loadFromData(unzip.readAllStandardOutput(), "JPEG"));
    }
    ASSERT_EQ(sent.size(), capture->image.size());
    // The picture as captured, but for the comment: its box where it was
    // dropped, its arrow back to the tip.
    QRect changed;
    int changedPixels = 0;
    // Both images are converted to RGB32 so that pixel() values compare channel for channel. The
    // tolerance of 48 absorbs JPEG loss, so only the painted comment counts as changed.
    const QImage raw = capture->image.convertToFormat(QImage::Format_RGB32);
    sent = sent.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < raw.height(); ++y)
        for (int x = 0; x < raw.width(); ++x)
            if (!near(sent.pixel(x, y), raw.pixel(x, y), 48)) {
                changed |= QRect(x, y, 1, 1);
                ++changedPixels;
            }
    const std::string where = QStringLiteral(" (changed %1,%2 %3x%4; tip %5,%6; box %7,%8)")
                                  .arg(changed.x())
                                  .arg(changed.y())
                                  .arg(changed.width())
                                  .arg(changed.height())
                                  .arg(tip.x())
                                  .arg(tip.y())
                                  .arg(box.x())
                                  .arg(box.y())
                                  .toStdString();
    // More than 2000 changed pixels means something of real size was painted. The changes must
    // also cover a point 100 to the right of and 20 below the drop point.
    EXPECT_GT(changedPixels, 2000) << "the comment is painted in" << where;
    EXPECT_TRUE(changed.contains(box + QPoint(100, 20))) << "around the box" << where;
    // Every change must lie within the rectangle from 12 pixels above and left of the tip to 240
    // right and 140 below the box.
    EXPECT_TRUE(QRect(tip - QPoint(12, 12), box + QPoint(240, 140)).contains(changed))
        << "and nowhere else" << where;

    // Sent from the Outbox window.
    ASSERT_TRUE(ui.click({QStringLiteral("Send"), QStringLiteral("push button"), outbox}));
    ASSERT_TRUE(waitUntil([&] { return server->message(1).has_value(); },
                          QStringLiteral("the message at the server"), 30000));
    ASSERT_TRUE(waitUntil(
        [&] {
            // Returns the Outbox and Sent counts as one string, which becomes "0 1" once the
            // single message has moved.
            return sqlite(database, QStringLiteral("SELECT (SELECT count(*) FROM Outbox) || ' ' || "
                                                   "(SELECT count(*) FROM Sent)")) ==
                   QLatin1String("0 1");
        },
        QStringLiteral("the message moved to Sent Items")));
    const ParsedMail mail = parseMail(*server->message(1));
    ASSERT_TRUE(mail.ok) << mail.error.toStdString();
    // The display name and the address are expected to be parsed apart from "Name <address>".
    EXPECT_EQ(mail.addresses("To"), (QList<QStringList>{{QStringLiteral("Ann Example"),
                                                         QStringLiteral("ann@example.org")}}));
    EXPECT_EQ(mail.header("Subject"), QStringLiteral("The red corner"));
    ASSERT_EQ(mail.attachments().size(), 1);
    const QJsonObject attachment = mail.attachments().first().toObject();
    EXPECT_EQ(attachment[QStringLiteral("filename")].toString(),
              QStringLiteral("Theredcorner.zip"));
    QFile stored(archive);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The bytes at the server equal those kept in the database, so the Outbox sends the stored
    // archive without rebuilding it.
    EXPECT_EQ(QByteArray::fromHex(attachment[QStringLiteral("hex")].toString().toLatin1()),
              stored.readAll())
        << "the server got the archive the Outbox kept";
    // The SMTP envelope must name the recipient too, not only the To header.
    EXPECT_TRUE(
        server->envelope(1).join(QLatin1Char(' ')).contains(QLatin1String("ann@example.org")));

    ASSERT_TRUE(ui.click({QStringLiteral("Close"), QStringLiteral("push button"), outbox}));
    EXPECT_TRUE(ui.waitForWindow(outbox, false));
}

// Over STARTTLS with a login, against a server whose authority the program
// is told of the OpenSSL way: the user gives the password in the account
// editor (no keyring here, so it lasts the run), sends from the Outbox, then
// sends the message again and forwards it from Sent Items.
TEST_F(SendEndToEnd, SentOverStartTlsWithALoginThenSentAgainAndForwarded) {
    // The server requires STARTTLS and a login. The account has authentication on with the user
    // name, but its password is only entered later in the account editor.
    useServer({QStringLiteral("--tls"), QStringLiteral("starttls"), QStringLiteral("--auth"),
               QStringLiteral("pat:s3cret")},
              QStringLiteral("STARTTLS"), QStringLiteral("pat"));
    // SSL_CERT_FILE is the OpenSSL variable naming a file of trusted authorities. Pointing it at
    // the server's CA lets the STARTTLS handshake verify the server.
    program.setEnvironment(QStringLiteral("SSL_CERT_FILE"), server->caFile());
    ASSERT_FALSE(startWithPicture().isNull());

    // The password, given where the account is edited.
    ASSERT_TRUE(ui.click({QStringLiteral("File"), QStringLiteral("menu item")}));
    ASSERT_TRUE(ui.click({QStringLiteral("Properties"), QStringLiteral("menu item")}));
    ASSERT_TRUE(ui.click({QStringLiteral("Edit the account"), QStringLiteral("push button"),
                          QStringLiteral("Properties")}));
    const QString editor = QStringLiteral("Local Properties");
    ASSERT_TRUE(ui.type({QStringLiteral("Password"), QStringLiteral("password text"), editor},
                        QStringLiteral("s3cret")));
    ASSERT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button"), editor}));
    ASSERT_TRUE(ui.waitForWindow(editor, false));
    ASSERT_TRUE(ui.click(
        {QStringLiteral("OK"), QStringLiteral("push button"), QStringLiteral("Properties")}));
    ASSERT_TRUE(ui.waitForWindow(QStringLiteral("Properties"), false));

    const QString subject = QStringLiteral("Once, again, forwarded");
    ASSERT_TRUE(composeAndSend(QStringLiteral("ann@example.org"), subject));
    const QString outbox = QStringLiteral("Manage Outbox");
    ASSERT_TRUE(ui.waitForWindow(outbox, true, 30000));
    ASSERT_TRUE(ui.click({QStringLiteral("Send"), QStringLiteral("push button"), outbox}));
    // On a timeout, the Outbox window's Status text is printed to show why sending failed.
    ASSERT_TRUE(waitUntil([&] { return server->message(1).has_value(); },
                          QStringLiteral("the message at the server"), 30000))
        << ui.text({QStringLiteral("Status"), {}, outbox}).toStdString();
    ASSERT_TRUE(ui.click({QStringLiteral("Close"), QStringLiteral("push button"), outbox}));
    ASSERT_TRUE(ui.waitForWindow(outbox, false));

    const QString sent = QStringLiteral("Sent Items");
    ASSERT_TRUE(ui.click({QStringLiteral("Manage sent messages"), QStringLiteral("push button")}));
    // Send again asks for confirmation, and the test clicks Yes in that box.
    ASSERT_TRUE(ui.click({QStringLiteral("Send again"), QStringLiteral("push button"), sent}));
    ASSERT_TRUE(ui.click({QStringLiteral("Yes"), QStringLiteral("push button")}))
        << "This message has already been sent. Do you want to send it again?";
    ASSERT_TRUE(waitUntil([&] { return server->message(2).has_value(); },
                          QStringLiteral("the message sent again"), 30000));
    ASSERT_TRUE(ui.click({QStringLiteral("Forward"), QStringLiteral("push button"), sent}));
    ASSERT_TRUE(ui.click({QStringLiteral("Yes"), QStringLiteral("push button")}))
        << "Do you want to forward it?";
    ASSERT_TRUE(ui.waitForWindow(Picker));
    // A new contact, made in the picker, is the one it goes to.
    ASSERT_TRUE(ui.click({QStringLiteral("Add contact"), QStringLiteral("push button"), Picker}));
    // The new contact's editor is titled " Properties" while the name is empty, and the name typed
    // here is then put in front of it. That is why two different titles are used.
    ASSERT_TRUE(
        ui.type({QStringLiteral("Name"), QStringLiteral("text"), QStringLiteral(" Properties")},
                QStringLiteral("Bo Berg")));
    const QString contact = QStringLiteral("Bo Berg Properties");
    ASSERT_TRUE(ui.type({QStringLiteral("Email Address"), QStringLiteral("text"), contact},
                        QStringLiteral("bo@example.org")));
    ASSERT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button"), contact}));
    ASSERT_TRUE(ui.click({QStringLiteral("Bo Berg"), QStringLiteral("table cell"), Picker}));
    ASSERT_TRUE(ui.click({QStringLiteral("Add to TO"), QStringLiteral("push button"), Picker}));
    ASSERT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button"), Picker}));
    ASSERT_TRUE(waitUntil([&] { return server->message(3).has_value(); },
                          QStringLiteral("the message forwarded"), 30000));
    ASSERT_TRUE(ui.click({QStringLiteral("Close"), QStringLiteral("push button"), sent}));
    ASSERT_TRUE(ui.waitForWindow(sent, false));

    // Messages 1 and 2 go to the address typed with no display name, hence the empty name in
    // to[0]. The forward goes only to the contact made in the picker.
    const QStringList subjects{subject, subject, QStringLiteral("Fwd: ") + subject};
    const QList<QStringList> to{{QString(), QStringLiteral("ann@example.org")},
                                {QStringLiteral("Bo Berg"), QStringLiteral("bo@example.org")}};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const ParsedMail mail = parseMail(*server->message(n));
        ASSERT_TRUE(mail.ok) << mail.error.toStdString();
        EXPECT_EQ(mail.header("Subject"), subjects[n - 1]);
        // Picks to[0] for the first two messages and to[1] for the forward.
        EXPECT_EQ(mail.addresses("To"), QList<QStringList>{to[n < 3 ? 0 : 1]});
        ASSERT_EQ(mail.attachments().size(), 1);
    }
    // Sent holds two rows, the original and the forward, in ID order. Sending again adds no row.
    EXPECT_EQ(sqlite(database, QStringLiteral("SELECT Subject FROM Sent ORDER BY ID")),
              subject + QStringLiteral("\nFwd: ") + subject);
}

// With the desktop's mail client chosen, Send hands the message and a copy
// of the picture to the real xdg-email, which passes them on to the
// desktop's default mail handler: here a stand-in that records what it got.
TEST_F(SendEndToEnd, TheDesktopMailClientGetsTheMessageAndThePicture) {
    {
        // Kept in a block so the settings reach the file before the program starts. Format 0 sends
        // the pictures as JPEG files.
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("UseDefaultEmailClient"), 1);
        config.setValue(QStringLiteral("Format"), 0); // the pictures as JPEG files
    }
    const QString record = home.filePath(QStringLiteral("record"));
    const QString bin = home.filePath(QStringLiteral("bin"));
    const QString apps = home.filePath(QStringLiteral(".local/share/applications"));
    QDir().mkpath(bin);
    QDir().mkpath(apps);
    QFile script(bin + QStringLiteral("/pictavo-mail-recorder"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its first argument, the mailto link, to record with no newline. A nonzero
    // size therefore means the handler has run.
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A desktop entry registers the script for mailto, and mimeapps.list makes it the default.
    // xdg-email's generic path therefore opens the link with it.
    QFile desktop(apps + QStringLiteral("/pictavo-mail-recorder.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" +
                  script.fileName().toUtf8() + " %u\nMimeType=x-scheme-handler/mailto;\n");
    desktop.close();
    QFile list(home.filePath(QStringLiteral(".config/mimeapps.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/mailto=pictavo-mail-recorder.desktop\n");
    list.close();
    // The script's folder goes first on the program's PATH.
    program.setEnvironment(QStringLiteral("PATH"),
                           bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    // No desktop environment of its own: xdg-email takes the generic way.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MAILER", "BROWSER"})
        program.setEnvironment(QLatin1String(variable), QString());

    const QImage image = startWithPicture();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(composeAndSend(QStringLiteral("Ann Example <ann@example.org>"),
                               QStringLiteral("Blue & \"square\"")));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(record).size() > 0; },
                          QStringLiteral("the mail handler started"), 30000));

    QFile got(record);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QString link = QString::fromUtf8(got.readAll());
    ASSERT_TRUE(link.startsWith(QLatin1String("mailto:"))) << link.toStdString();
    // The link is parsed by hand. The text after "mailto:" up to '?' is the recipient, and each
    // &-separated name=value after it is one field, all percent-decoded. A QMultiMap keeps
    // repeated names such as attach.
    QMultiMap<QString, QString> fields;
    fields.insert(QStringLiteral("to"),
                  QUrl::fromPercentEncoding(link.mid(7).section(QLatin1Char('?'), 0, 0).toUtf8()));
    for (const QString& pair : link.section(QLatin1Char('?'), 1).split(QLatin1Char('&')))
        fields.insert(pair.section(QLatin1Char('='), 0, 0),
                      QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toUtf8()));
    EXPECT_TRUE(fields.value(QStringLiteral("to")).contains(QLatin1String("ann@example.org")))
        << link.toStdString();
    // The '&' and quotes in the subject must come back intact; an unencoded '&' would have split
    // the field in two.
    EXPECT_EQ(fields.value(QStringLiteral("subject")), QStringLiteral("Blue & \"square\""));
    const QStringList attached = fields.values(QStringLiteral("attach"));
    ASSERT_EQ(attached.size(), 1) << link.toStdString();
    // attach may be a file: URL or a plain path, and both become a local path.
    const QString file = QUrl(attached.first()).isLocalFile() ? QUrl(attached.first()).toLocalFile()
                                                              : attached.first();
    // The copy must be in the program's temp folder under the picture's own file name, and
    // readable as an image of the original's size and colour.
    EXPECT_TRUE(file.startsWith(program.tempFolder())) << file.toStdString();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("shot.jpg"));
    QImage sent(file);
    ASSERT_FALSE(sent.isNull()) << "the copy is there for the mail client to read";
    ASSERT_EQ(sent.size(), image.size());
    EXPECT_TRUE(near(sent.pixel(160, 100), image.pixel(160, 100), 8));
}

} // namespace
