/*
 * Tests the send commands of the main window from end to end. Each test builds a MainWindow over a
 * temporary folder with a real MessageStore, a FakeMailClient that records each hand-over, and the
 * scripted Compose page below. It then triggers sending through the toolbar button or a command
 * action. Afterwards it checks what the client received, which rows reached the Outbox table, what
 * the prompter said and what is left in the temporary folder. djpeg and unzip run as outside
 * processes to read the sent JPEG pixels and the archive contents.
 */
#include "app/SendCommands.h"

#include "Controls.h"
#include "MainWindowFixture.h"
#include "accounts/AccountTable.h"
#include "app/MainCommands.h"
#include "document/MarkRecord.h"
#include "mail/ComposeFields.h"
#include "mail/MailMessage.h"
#include "packaging/MailFiles.h"
#include "platform/FakeMailClient.h"
#include "settings/PreferencesDialog.h"
#include "store/MessageStore.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// The compose page as sending reads it.
struct Compose final : ComposeFields {
    // The text the overrides hand back; tests set these directly before sending.
    QString to, cc, bcc, subjectText, attachments;
    QStringList memo;
    // How many times sending asked the picker to resolve recipients.
    int resolutions = 0;
    // What the picker does: fills in "To:" (true) or is cancelled.
    QString picked;

    QString toText() const override { return to; }
    QString ccText() const override { return cc; }
    QString bccText() const override { return bcc; }
    // Parsed again from `to` on every call, so changing `to` between sends changes who receives
    // the next one.
    MailAddressList recipients() const override { return parseAddressList(to); }
    MailAddressList ccList() const override { return parseAddressList(cc); }
    MailAddressList bccList() const override { return parseAddressList(bcc); }
    QString subject() const override { return subjectText; }
    void setSubject(const QString& s) override { subjectText = s; }
    QStringList bodyMemoLines() const override { return memo; }
    QString attachmentListText() const override { return attachments; }
    // Replaces To with `picked` and reports success only when it is non-empty. An empty `picked`
    // therefore acts as a cancelled picker and leaves To empty.
    bool resolveRecipients() override {
        ++resolutions;
        to = picked;
        return !picked.isEmpty();
    }
};

// Runs a program and waits up to 30 seconds for it to finish. It stores the exit code when asked
// and returns all of standard output.
QByteArray tool(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (code)
        *code = p.exitCode();
    return p.readAllStandardOutput();
}

// A JPEG decoded by djpeg, compared with a picture: the mean difference
// per channel over `area`.
double meanDifference(const QString& jpeg, const QImage& picture, const QRect& area) {
    // djpeg writes the decoded picture to standard output as PNM, which QImage reads as PPM.
    const QImage decoded = QImage::fromData(tool("djpeg", {"-pnm", jpeg}), "PPM");
    EXPECT_EQ(decoded.size(), picture.size());
    // A size mismatch returns 255, the largest mean a channel can differ by, so every "less than"
    // check on the result fails.
    if (decoded.size() != picture.size())
        return 255;
    double sum = 0;
    // QRect's bottom() and right() are the last row and column inside it. For QRect(150, 40, 140,
    // 90) this walks x 150..289 and y 40..129.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = decoded.pixel(x, y), b = picture.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b));
        }
    // Divides by three channels times the pixel count, e.g. 3 × 140 × 90 = 37800 for the comment
    // area.
    return sum / (3.0 * area.width() * area.height());
}

// Builds a shown MainWindow wired to the store, the fake client and the Compose page, with one
// selected account and one recipient in To.
class SendTest : public MainWindowFixture {
protected:
    FakeMailClient client;
    Compose compose;
    MessageStore store{temp.path() + QLatin1Char('/')};
    // Counts calls of the show-Outbox callback. It rises only when a message went to the Outbox
    // instead of the desktop's client.
    int outboxShown = 0;
    // The temporary folder handed to the window. Attachment folders, Zip work folders and archives
    // are made here, and tests look here for leftovers.
    QString tempFolder;
    EmailAccount account;

    void SetUp() override {
        prefs.look.fontName = prefs.look.titleFontName = TestFont;
        // With no compression, a send hands over loose JPEG files unless a test picks another
        // format.
        prefs.Format = ArchiveFormat::NoCompression;
        tempFolder = temp.filePath(QStringLiteral("tmp")) + QLatin1Char('/');
        QDir().mkpath(tempFolder);
        const QString data = temp.filePath(QStringLiteral("data"));
        // The data file must exist and open before the window gets the store as its data module.
        ASSERT_TRUE(MessageStore::createEmpty(data));
        ASSERT_TRUE(store.open(data));
        MainWindow::Services services{prompter, prefs, shell, HelpLinks{}, {}, tempFolder};
        services.dataModule = &store;
        services.mailClient = &client;
        main = std::make_unique<MainWindow>(services);
        main->show();
        // The Compose page and the Outbox callback must be set on the sending commands before any
        // send runs.
        main->sending().setCompose(&compose);
        main->sending().setShowOutbox([this] { ++outboxShown; });
        account.FromName = QStringLiteral("Ann Lee");
        account.FromEmail = QStringLiteral("ann@example.org");
        account.SMTPServer = QStringLiteral("smtp.example.org");
        account.Signature = QStringLiteral("Ann\r\nSales");
        setAccount();
        // The trailing semicolon still parses to the single recipient Bo Lind that the tests
        // expect.
        compose.to = QStringLiteral("\"Bo Lind\" <bo@example.org>;");
    }
    // Clears the account table, adds `account` as "Work" and selects it. Tests change `account`
    // and then call this so sending sees the new values.
    void setAccount() {
        AccountTable& accounts = main->properties().accounts();
        accounts.clear();
        accounts.append(QStringLiteral("Work"), account);
        accounts.select(0);
    }

    // A tab for a capture document at `relative`, with one comment that is
    // not painted yet: sending paints it.
    ImageTab& addTab(const QString& relative, const QString& text = QStringLiteral("Look here")) {
        // Writes a 320×240 capture document at the path, creating its folders, and opens it as the
        // last tab.
        const QString path = temp.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImageFiles::captureDocument(pattern(320, 240)));
        file.close();
        EXPECT_TRUE(main->tabs().addImageTab(path));
        ImageTab& tab = *main->tabs().at(main->tabs().count() - 1);
        // The pixel checks later use QRect(150, 40, 140, 90), which matches the first two numbers
        // and the size given here.
        CommentRecord comment = linkedRecord(150, 40, 40, 200, QSize(140, 90));
        comment.Text = text;
        tab.appendComment(comment);
        return tab;
    }
    // Writes a small file and returns its path. The QFile closes when it goes out of scope, so the
    // content is on disk before sending.
    QString userFile(const QString& name) {
        const QString path = temp.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
        return path;
    }
    // Files left in the PV_ZIP work folder. Every send that packs is expected to leave it empty.
    QStringList leftInZipFolder() const {
        return QDir(tempFolder + QStringLiteral("PV_ZIP")).entryList(QDir::Files);
    }
};

// The first send has no tab and says NoImagesText. The second has a tab but no compose page. The
// client must receive nothing either time.
TEST_F(SendTest, NothingToSendOrNoComposePageIsSaid) {
    main->sending().send();
    addTab(QStringLiteral("screen01.pvt"));
    main->sending().setCompose(nullptr);
    control<QToolButton>(*main, "bnSend")->click();
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts()[0], QLatin1String(SendCommands::NoImagesText));
    EXPECT_TRUE(prompter.texts()[1].contains(QStringLiteral("no compose page")));
    EXPECT_TRUE(client.sent().isEmpty());
}

// Four attachments mean the missing gone.txt was left out. The three pictures come first, in one
// PV_ATT_ folder in the temporary folder, and the user's file comes last.
TEST_F(SendTest, TheMailClientGetsCopiesOfThePicturesWithTheirCommentsAndTheUsersFiles) {
    // Two documents of one name from two folders, and a third.
    addTab(QStringLiteral("a/screen01.pvt"));
    addTab(QStringLiteral("b/screen01.pvt"));
    ImageTab& third = addTab(QStringLiteral("screen02.pvt"), QStringLiteral("Third"));
    const QString notes = userFile(QStringLiteral("notes.txt"));
    compose.attachments = notes + QStringLiteral(";") + temp.filePath(QStringLiteral("gone.txt"));
    compose.memo = QStringList{QStringLiteral("Hello")};
    // Without an account the desktop's client still sends.
    account = {};
    // An empty account keeps only the signature, which is still appended to the body below.
    account.Signature = QStringLiteral("Ann\r\nSales");
    setAccount();

    main->commands().action(Command::SendAll)->trigger();

    ASSERT_EQ(client.sent().size(), 1);
    const MailHandOver& got = client.sent().first();
    EXPECT_EQ(got.recipients,
              (QList<MailHandOver::Recipient>{{MailHandOver::To, "Bo Lind", "bo@example.org"}}));
    ASSERT_EQ(got.attachments.size(), 4);
    const QString folder = QFileInfo(got.attachments[0]).path();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("PV_ATT_")));
    EXPECT_EQ(QFileInfo(folder).path() + QLatin1Char('/'), tempFolder);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QFileInfo(got.attachments[i]).path(), folder);
        names << QFileInfo(got.attachments[i]).fileName();
    }
    names.removeDuplicates();
    // Three distinct names prove the two screen01 documents from different folders did not
    // overwrite each other.
    EXPECT_EQ(names.size(), 3) << names.join(' ').toStdString();
    // The user's own file goes as a copy in the same folder, under a name
    // no mail client can misread; the file itself stays as it was.
    EXPECT_EQ(got.attachments[3], folder + QStringLiteral("/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(notes));
    // Near the display image but far from the work image inside the comment box, so the comment
    // was painted into the sent copy only.
    EXPECT_LT(meanDifference(got.attachments[2], third.displayImage(), QRect(150, 40, 140, 90)), 6);
    EXPECT_GT(meanDifference(got.attachments[2], third.workImage(), QRect(150, 40, 140, 90)), 20);

    // The body is the commands' own text, then CRLF, then the account signature.
    EXPECT_EQ(got.body, main->sending().bodyText() + QStringLiteral("\r\nAnn\r\nSales"));
    EXPECT_TRUE(got.body.startsWith(QStringLiteral("Hello\r\n\r\nscreen01\r\n   Comment 1 [")));
    EXPECT_TRUE(leftInZipFolder().isEmpty());
    // The desktop-client path never opens the Outbox.
    EXPECT_EQ(outboxShown, 0);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
}

// A solid box is editable in the document, but what is sent has none of
// the pixels under it.
TEST_F(SendTest, ASolidBoxLeavesNothingOfItsPixelsInThePicturesSent) {
    ImageTab& tab = addTab(QStringLiteral("screen01.pvt"));
    MarkRecord box;
    box.Kind = MarkRecord::SolidBox;
    // Clear of the comment and its arrow, which lie above marks.
    box.X1 = 180;
    // The box spans x 180..300 and y 150..230 in the 320×240 picture.
    box.Y1 = 150;
    box.X2 = 300;
    box.Y2 = 230;
    box.Color = 0x000000;
    tab.appendMark(box);
    account = {}; // through the desktop's mail client
    setAccount();

    main->commands().action(Command::Send)->trigger();

    ASSERT_EQ(client.sent().size(), 1) << prompter.texts().join('|').toStdString();
    const QStringList& files = client.sent().first().attachments;
    ASSERT_EQ(files.size(), 1);
    const QImage sent = QImage::fromData(tool("djpeg", {"-pnm", files[0]}), "PPM");
    ASSERT_EQ(sent.size(), tab.workImage().size());
    // Scanning 8 pixels in from each edge covers x 188..291 and y 158..221. A brightest channel
    // under 24 there means only black went out.
    int brightest = 0;
    // JPEG rings for a few pixels inside the edge of the box.
    for (int y = box.Y1 + 8; y < box.Y2 - 8; ++y)
        for (int x = box.X1 + 8; x < box.X2 - 8; ++x) {
            const QRgb p = sent.pixel(x, y);
            brightest = std::max({brightest, qRed(p), qGreen(p), qBlue(p)});
        }
    EXPECT_LT(brightest, 24);
    EXPECT_EQ(tab.markCount(), 1) << "the box stays a mark in the tab";
}

TEST_F(SendTest, TheCurrentImageGoesAsAZipNamedAfterTheSubjectWithItsCommentsAlone) {
    // This format packs the pictures into a Zip before the hand-over.
    prefs.Format = ArchiveFormat::Viewer; // packs a Zip
    for (const char* name : {"one.pvt", "two.pvt", "three.pvt"})
        addTab(QLatin1String(name), QLatin1String(name));
    // Tab 1 is two.pvt, so only that picture should be sent.
    main->tabs().activate(1);
    // In this subject each space and each of # : ( ) is dropped from the archive name, giving
    // Report12crashpart2.zip.
    compose.subjectText = QStringLiteral("Report #12: crash (part 2)");
    QList<int> progress;
    // The bar moves while the commands that must wait are greyed.
    bool greyedWhileMoving = false, freeWhileMoving = false;
    QObject::connect(
        control<QProgressBar>(*main, "ProgressBar1"), &QProgressBar::valueChanged, [&](int value) {
            progress << value;
            // For each nonzero value, sets whichever flag matches the toolbar and capture state at
            // that moment. A single reading with the commands free is enough to fail the test.
            if (value > 0)
                (main->commands().toolbar()->isEnabled() && main->busy().captureAllowed()
                     ? freeWhileMoving
                     : greyedWhileMoving) = true;
        });

    main->commands().action(Command::SendCurrentImage)->trigger();

    ASSERT_EQ(client.sent().size(), 1);
    const QStringList files = client.sent().first().attachments;
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("Report12crashpart2.zip"));
    int code = -1;
    // unzip -t exits with 0 only when every entry tests sound.
    tool("unzip", {"-t", files[0]}, &code);
    EXPECT_EQ(code, 0);
    // -Z1 lists one entry name per line, so this checks that the Zip holds exactly two.jpg.
    EXPECT_EQ(QString::fromUtf8(tool("unzip", {"-Z1", files[0]})).trimmed(), "two.jpg");
    // Notes on the other pictures are not for these recipients.
    const QStringList body = main->sending().bodyLines();
    // The body keeps a line that is exactly "two" and a line naming two.pvt, and no line mentions
    // the other tabs.
    EXPECT_TRUE(body.contains(QStringLiteral("two")));
    EXPECT_FALSE(body.filter(QStringLiteral("two.pvt")).isEmpty());
    for (const char* other : {"one", "three"}) {
        EXPECT_FALSE(body.contains(QLatin1String(other))) << other;
        EXPECT_TRUE(body.filter(QLatin1String(other)).isEmpty()) << body.join('|').toStdString();
    }
    // The archive in the temporary folder is gone; the copy stays for the client.
    EXPECT_FALSE(QFileInfo::exists(tempFolder + QStringLiteral("Report12crashpart2.zip")));
    // The progress bar moved only while the toolbar was disabled or captures were held back, and
    // it returned to 0 afterwards.
    EXPECT_TRUE(greyedWhileMoving);
    EXPECT_FALSE(freeWhileMoving);
    EXPECT_EQ(progress.last(), 0);
    EXPECT_TRUE(main->commands().toolbar()->isEnabled());
    EXPECT_TRUE(main->busy().captureAllowed()) << "captures wait no longer";
    // The status text is cleared once sending ends.
    EXPECT_TRUE(control<QLabel>(*main, "StatusText")->text().isEmpty());
}

// With To empty, sending calls the picker once. The picker returns empty, so NoRecipientText is
// shown and no PV_ATT_ folder is made.
TEST_F(SendTest, AnEmptyToAsksForRecipientsUntilThePickerIsCancelled) {
    addTab(QStringLiteral("screen01.pvt"));
    compose.to.clear();
    control<QToolButton>(*main, "bnSend")->click();
    EXPECT_EQ(compose.resolutions, 1);
    EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(SendCommands::NoRecipientText)});
    EXPECT_TRUE(client.sent().isEmpty());
    EXPECT_TRUE(QDir(tempFolder).entryList({"PV_ATT_*"}, QDir::Dirs).isEmpty());

    // From the "EMail" page the only image is brought to the front and sent.
    compose.picked = QStringLiteral("cy@example.org");
    // Index 0 is the e-mail page. After the send, index 1 shows that the image page was brought
    // forward.
    control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(0);
    control<QToolButton>(*main, "bnSend")->click();
    ASSERT_EQ(client.sent().size(), 1);
    EXPECT_EQ(client.sent().first().addresses(MailHandOver::To), QStringList{"cy@example.org"});
    EXPECT_EQ(client.sent().first().attachments.size(), 1);
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "imagePages")->currentIndex(), 1);
}

TEST_F(SendTest, FailuresOfTheMailPathAreSaidAndNoEmptyMessageIsHandedOver) {
    addTab(QStringLiteral("screen01.pvt"));
    // No stub beside the test program: the self-extracting archive fails.
    prefs.Format = ArchiveFormat::SelfExtracting;
    // Without the stub the self-extracting archive cannot be built. Only SfxMissingText is shown
    // and no zip or exe is left.
    control<QToolButton>(*main, "bnSend")->click();
    EXPECT_TRUE(client.sent().isEmpty());
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts()[0], Packager::SfxMissingText);
    EXPECT_TRUE(QDir(tempFolder).entryList({"*.zip", "*.exe"}, QDir::Files).isEmpty());

    prefs.Format = ArchiveFormat::Zip;
    // The refusal's first text appears in the message and the second is the tool output.
    client.refuse(QStringLiteral("no program to write e-mail with was found"),
                  QStringLiteral("xdg-email: no method available"));
    control<QToolButton>(*main, "bnSend")->click();
    ASSERT_EQ(prompter.texts().size(), 2);
    // What failed and what to do, the tool's words behind "Show Details".
    EXPECT_TRUE(prompter.texts()[1].startsWith(QLatin1String(SendCommands::NoClientText)));
    EXPECT_TRUE(prompter.texts()[1].contains(QStringLiteral("Set up a mail client")));
    EXPECT_TRUE(prompter.texts()[1].contains(QStringLiteral("Use default email client")));
    EXPECT_FALSE(prompter.texts()[1].contains(QStringLiteral("xdg-email: no method")));
    EXPECT_EQ(prompter.details(), std::vector<QString>{"xdg-email: no method available"});
}

TEST_F(SendTest, ReplacingALeftoverSelfExtractingArchiveNeverSendsTheOldOne) {
    addTab(QStringLiteral("screen01.pvt"));
    prefs.Format = ArchiveFormat::SelfExtracting;
    compose.subjectText = QStringLiteral("Old");
    const QString leftover = tempFolder + QStringLiteral("Old.exe");
    QFile(leftover).open(QIODevice::WriteOnly);
    // Yes answers the overwrite question for the leftover Old.exe.
    prompter.answer(Prompter::Answer::Yes);
    control<QToolButton>(*main, "bnSend")->click();
    // The stub is missing here, so no new archive comes about either.
    EXPECT_EQ(prompter.texts(),
              (QStringList{"Old.exe already exists, overwrite?", Packager::SfxMissingText}));
    EXPECT_TRUE(client.sent().isEmpty());
    // The leftover is removed even though no new archive is made, so it cannot be handed over.
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

TEST_F(SendTest, TheOutboxQueuesTheAnnotatedArchiveAndEachSendItsOwnAttachments) {
    // With the desktop client switched off, sends are stored in the Outbox instead.
    prefs.UseDefaultEmailClient = false;
    prefs.Format = ArchiveFormat::Zip;
    ImageTab& tab = addTab(QStringLiteral("screen01.pvt"));
    compose.subjectText = QStringLiteral("First");
    compose.attachments = userFile(QStringLiteral("notes.txt"));
    control<QToolButton>(*main, "bnSend")->click();
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
    ASSERT_EQ(outboxShown, 1);

    // The second: three JPEG files and a further file that is gone.
    prefs.Format = ArchiveFormat::NoCompression;
    // Three tabs are now open, so the second send carries three JPEGs. The missing gone.txt adds
    // no row.
    addTab(QStringLiteral("b/screen01.pvt"));
    addTab(QStringLiteral("screen02.pvt"));
    compose.subjectText = QStringLiteral("Second");
    compose.attachments = temp.filePath(QStringLiteral("gone.txt"));
    main->commands().action(Command::SendAll)->trigger();
    ASSERT_EQ(outboxShown, 2);

    const QList<MessageRow> rows = store.messages(Mailbox::Outbox);
    ASSERT_EQ(rows.size(), 2);
    // From is built from the account's name and address.
    EXPECT_EQ(rows[0].From, QStringLiteral("\"Ann Lee\" <ann@example.org>"));
    EXPECT_TRUE(rows[0].Body.endsWith(QStringLiteral("\r\nAnn\r\nSales\r\n")));
    const QList<AttachmentRow> first = store.messageAttachments(rows[0].ID);
    ASSERT_EQ(first.size(), 2);
    // The archive is stored under ":First.zip". The user's notes.txt is kept as a row but not
    // stored.
    EXPECT_EQ(first[0].AttachmentFileName, QStringLiteral(":First.zip"));
    EXPECT_FALSE(first[1].isStored());
    const QList<AttachmentRow> second = store.messageAttachments(rows[1].ID);
    ASSERT_EQ(second.size(), 3);
    for (const AttachmentRow& row : second)
        EXPECT_TRUE(row.isStored() && row.AttachmentFileName.endsWith(".jpg"));

    // The stored archive holds the picture with its comment painted in.
    MailMessage loaded;
    // Loading gives back the stored archive's path, which is tested and unpacked below.
    ASSERT_TRUE(store.loadMessage(Mailbox::Outbox, rows[0].ID, loaded));
    const QString zip = loaded.attachments[0].storedPath;
    int code = -1;
    tool("unzip", {"-t", zip}, &code);
    EXPECT_EQ(code, 0);
    const QString out = temp.filePath(QStringLiteral("out"));
    tool("unzip", {"-o", "-d", out, zip});
    // A mean under 6 over the comment box means the comment is painted into the archived picture.
    EXPECT_LT(meanDifference(out + "/screen01.jpg", tab.displayImage(), QRect(150, 40, 140, 90)),
              6);
    loaded.clearAttachments();
    EXPECT_TRUE(leftInZipFolder().isEmpty());
    EXPECT_TRUE(QDir(tempFolder).entryList({"*.zip"}, QDir::Files).isEmpty());
}

TEST_F(SendTest, AFailedStoreIsSaidAndKeepsThePackage) {
    prefs.UseDefaultEmailClient = false;
    prefs.Format = ArchiveFormat::Zip;
    addTab(QStringLiteral("screen01.pvt"));
    compose.subjectText = QStringLiteral("Kept");
    // Dropping the Outbox table makes the store step fail after the Zip is built.
    ASSERT_TRUE(store.connection().exec("DROP TABLE Outbox"));
    control<QToolButton>(*main, "bnSend")->click();
    EXPECT_EQ(outboxShown, 0);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].contains(QStringLiteral("could not be put into the Outbox")));
    // The package stays in the temporary folder and the subject is not changed.
    EXPECT_TRUE(QFileInfo::exists(tempFolder + QStringLiteral("Kept.zip")));
    EXPECT_EQ(compose.subjectText, QStringLiteral("Kept"));
}

TEST_F(SendTest, TheOutboxWithoutSenderOffersTheGeneralPage) {
    prefs.UseDefaultEmailClient = false;
    addTab(QStringLiteral("screen01.pvt"));
    account.FromEmail.clear();
    setAccount();
    QString shownTitle;
    // A zero timer runs inside the modal dialog's event loop. It records the dialog's title and
    // rejects it so the send can return.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shownTitle = dialog->windowTitle();
            dialog->reject();
        }
    });
    control<QToolButton>(*main, "bnSend")->click();
    // With no sender address, the prompter asks for one before the settings dialog opens.
    EXPECT_EQ(prompter.texts(), QStringList{"Enter Your Email Address."});
    EXPECT_FALSE(shownTitle.isEmpty());
    EXPECT_EQ(outboxShown, 0);

    // Straight to the Outbox path: its own check, and Cancel ends it.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    // Calling sendImages directly runs its own sender check. Cancelling the dialog makes it return
    // false with NoSenderText and store nothing.
    EXPECT_FALSE(main->sending().sendImages(2));
    EXPECT_EQ(prompter.texts().last(), QLatin1String(SendCommands::NoSenderText));
    EXPECT_TRUE(store.messages(Mailbox::Outbox).isEmpty());
}

TEST_F(SendTest, ZipAllNamesItsEntriesAsASendNamesItsAttachments) {
    // Two pictures of one name from two folders, and one of another.
    addTab(QStringLiteral("a/screen01.pvt"));
    addTab(QStringLiteral("b/screen01.pvt"));
    addTab(QStringLiteral("two.pvt"));
    // Answers the file question with this target, and that question is the only text the prompter
    // shows.
    const QString target = temp.filePath(QStringLiteral("all.zip"));
    prompter.answerFile(target);
    main->commands().action(Command::zipAll)->trigger();
    int code = -1;
    tool("unzip", {"-t", target}, &code);
    EXPECT_EQ(code, 0);
    const QStringList entries =
        QString::fromUtf8(tool("unzip", {"-Z1", target})).split('\n', Qt::SkipEmptyParts);
    // The second picture named screen01 gets the suffix _2, while the other names stay as they
    // are.
    EXPECT_EQ(entries, (QStringList{"screen01.jpg", "screen01_2.jpg", "two.jpg"}));
    EXPECT_EQ(prompter.texts(), QStringList{"Create archive file"});
}

} // namespace
