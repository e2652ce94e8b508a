/*
 * Drives the message viewer window against a store fixture. Stored JPEGs and archives give
 * thumbnails and image windows, Save All and Save As write through a scripted prompter, and only
 * Outbox messages can be edited. The tests also check that the window's size is kept in settings
 * and that reading attachments in a worker neither blocks painting nor outlives the window.
 * ViewerTest stores a message, opens a viewer, waits for it to load, then finds controls by object
 * name. Each test closes with bnCancel, after which the attachments' temporary copies are expected
 * gone.
 */
#include "../store/StoreFixture.h"
#include "AccessibleNames.h"
#include "Controls.h"
#include "CraftedZip.h"
#include "HeldPace.h"
#include "ScriptedPrompter.h"
#include "ViewerFiles.h"
#include "WaitFor.h"

#include "packaging/ZipArchive.h"
#include "settings/Preferences.h"
#include "settings/SettingsStore.h"
#include "viewer/ImageWindow.h"
#include "viewer/MessageViewer.h"

#include <QDirIterator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, which no JPEG written here equals.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every event, paints included, go on to the widget; the filter only
        // counts.
        return false;
    }
};

class ViewerTest : public StoreFixture {
protected:
    // Stores a message in the Outbox (or Sent) with `files` as stored
    // attachments; its ID.
    qint64 store(const QStringList& files, Mailbox box = Mailbox::Outbox) {
        MailMessage message;
        message.Subject = s("Screens");
        message.Body = {s("first line"), s("second line")};
        for (const QString& file : files)
            message.attachments << MailAttachment::temp(file);
        const StoreResult stored = dm->storeMessage(box, message);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions returning
        // void; a failed store still prints its error.
        EXPECT_TRUE(stored) << stored.error.toStdString();
        return stored.id;
    }

    std::unique_ptr<MessageViewer> open(qint64 id, Mailbox box = Mailbox::Outbox) {
        auto window = std::make_unique<MessageViewer>(*dm, box, id, prompter);
        // The save tests read DefaultSaveFolder back from these Preferences.
        window->setPreferences(&prefs);
        window->show();
        // Returns only after loading ends, so every thumbnail and list item is in place for the
        // caller.
        EXPECT_TRUE(waitUntil([&] { return window->isLoaded(); }, s("the message loaded")));
        return window;
    }

    QStringList listed(const MessageViewer& window) const {
        const auto* list = attachments(window);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    static QListWidget* attachments(const MessageViewer& window) {
        return control<QListWidget>(window, s("lvAttachments"));
    }
    static QLineEdit* subject(const MessageViewer& window) {
        return control<QLineEdit>(window, s("DBEdit1"));
    }
    static QPlainTextEdit* body(const MessageViewer& window) {
        return control<QPlainTextEdit>(window, s("DBMemo1"));
    }
    static QPushButton* button(const MessageViewer& window, const char* name) {
        return control<QPushButton>(window, QLatin1String(name));
    }

    // Files left in the private temporary folder.
    QStringList leftOver() const {
        QStringList files;
        // Files and folders at any depth below tempFolder(); an empty list means every copy was
        // removed, folders included.
        QDirIterator it(tempFolder(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    QStringList screens() {
        // Three 400 x 300 pictures, so a thumbnail in the column comes out narrower than the full
        // picture.
        return ViewerFiles::jpegs(
            path(s("in")), {s("screen01.jpg"), s("screen02.jpg"), s("screen03.jpg")}, 400, 300);
    }

    ScriptedPrompter prompter;
    Preferences prefs;
};

TEST_F(ViewerTest, StoredJpegsGiveThumbnailsAndTheirCopiesGoOnClosing) {
    const QStringList files = screens();
    const qint64 id = store(files);
    auto window = open(id);

    EXPECT_EQ(window->imageCount(), 3);
    // Each item reads name (KB), whole kilobytes truncated: 12,700 bytes shows as 12KB.
    QStringList expected;
    for (const QString& file : files)
        expected << QStringLiteral("%1 (%2KB)")
                        .arg(QFileInfo(file).fileName())
                        .arg(QFileInfo(file).size() / 1024);
    EXPECT_EQ(listed(*window), expected);
    // Stored JPEGs open with the Previous direction; an archive's pictures open with Next.
    EXPECT_EQ(window->imageDirection(), ImageWindow::Previous);
    EXPECT_EQ(subject(*window)->text(), s("Screens"));
    EXPECT_EQ(body(*window)->toPlainText(), s("first line\nsecond line"));
    // Thumbnails are kept at the size shown, the full picture decoded on
    // demand.
    EXPECT_EQ(window->image(0).thumbnail.size(), control<QLabel>(*window, s("Image0"))->size());
    EXPECT_LT(window->image(0).thumbnail.width(), 400);
    EXPECT_EQ(window->image(2).fullImage().size(), QSize(400, 300));

    const MailMessage loaded = window->message();
    ASSERT_EQ(loaded.attachments.size(), 3);
    EXPECT_TRUE(QFile::exists(loaded.attachments[0].storedPath));
    // The viewer holds copies while open; Cancel must remove them but never the user's files.
    EXPECT_FALSE(leftOver().isEmpty());
    button(*window, "bnCancel")->click();
    EXPECT_EQ(leftOver(), QStringList());
    for (const QString& file : files)
        EXPECT_TRUE(QFile::exists(file)); // the user's originals stay
    EXPECT_EQ(AccessibleNames::nameless(window.get()), "");
}

TEST_F(ViewerTest, ArchivesShowTheirPicturesNamedInTheImageWindow) {
    QStringList files =
        ViewerFiles::jpegs(path(s("in")), {s("alpha.jpg"), s("beta.jpg"), s("gamma.jpg")});
    files << ViewerFiles::writeFile(path(s("in/notes.txt")), "text\n");
    QString why;
    // Three JPEGs and a text file; the text file must give no picture.
    ASSERT_TRUE(ZipArchive::write(path(s("Screens.zip")), files, {}, &why));
    ASSERT_TRUE(ZipArchive::makeSelfExtracting(path(s("Screens.zip")), path(s("Screens.exe")),
                                               QStringLiteral(PICTAVO_SFX_STUB), &why));

    for (const char* archive : {"Screens.zip", "Screens.exe"}) {
        auto window = open(store({path(QString::fromLatin1(archive))}));
        EXPECT_EQ(listed(*window).size(), 1);
        // An archive is one attachment, listed by its file name and size.
        EXPECT_TRUE(listed(*window).value(0).startsWith(QString::fromLatin1(archive) + " ("));
        ASSERT_EQ(window->imageCount(), 3) << archive;
        EXPECT_EQ(window->imageDirection(), ImageWindow::Next);

        // Page Down steps on; at the last picture it turns the direction
        // and Esc ends.
        QStringList captions;
        bool nextEnabledAtEnd = true;
        int directionAtEnd = -1;
        // The handler runs once for each image window opened; three captions mean a window was
        // opened for each picture as Page Down stepped on.
        QObject::connect(
            window.get(), &MessageViewer::imageWindowOpened, window.get(), [&](QDialog* dialog) {
                auto* view = static_cast<ImageWindow*>(dialog);
                // singleShot(0) waits until the dialog's own event loop runs, so the title and
                // buttons read are those shown; view as context drops the call if that window goes
                // first.
                QTimer::singleShot(0, view, [&, view] {
                    captions << view->windowTitle();
                    // At the last picture the Next button's state and the direction are noted, and
                    // Esc is sent in place of Page Down.
                    const bool last = view->imageIndex() == view->lastIndex();
                    if (last) {
                        nextEnabledAtEnd =
                            control<QToolButton>(*view, s("nextImageButton"))->isEnabled();
                        directionAtEnd = view->direction();
                    }
                    QKeyEvent key(QEvent::KeyPress, last ? Qt::Key_Escape : Qt::Key_PageDown,
                                  Qt::NoModifier);
                    QCoreApplication::sendEvent(view, &key);
                });
            });
        // openImage returns only once the image windows have closed, so the captions are complete
        // when compared.
        window->openImage(0);
        EXPECT_EQ(captions, QStringList({s("Image View - alpha"), s("Image View - beta"),
                                         s("Image View - gamma")}))
            << archive;
        EXPECT_FALSE(nextEnabledAtEnd);
        EXPECT_EQ(directionAtEnd, ImageWindow::Previous);
        // The direction turned at the end stays with the viewer after the windows close.
        EXPECT_EQ(window->imageDirection(), ImageWindow::Previous);
        button(*window, "bnCancel")->click();
    }
}

TEST_F(ViewerTest, SaveAllAsksOnlyForTakenNames) {
    const QStringList files = screens();
    const struct {
        const char* name;
        Prompter::Answer answer;
        bool takenReplaced;
        bool lastWritten;
    } cases[] = {{"empty folder", Prompter::Answer::Ok, false, true},
                 {"No keeps it", Prompter::Answer::No, false, true},
                 {"Yes replaces it", Prompter::Answer::Yes, true, true},
                 {"Cancel ends", Prompter::Answer::Cancel, false, false}};
    int n = 0;
    for (const auto& c : cases) {
        // A fresh folder per case keeps earlier saves from making names taken.
        const QString folder = path(QStringLiteral("out%1").arg(n++));
        QDir().mkpath(folder);
        // Ok means no question is expected, so only the other three cases first put a screen02.jpg
        // of their own in the folder.
        const bool taken = c.answer != Prompter::Answer::Ok;
        const QString takenFile = folder + s("/screen02.jpg");
        if (taken) {
            ViewerFiles::writeFile(takenFile, "mine");
            // An answer is scripted only when a question is expected; scriptUsedUp later proves it
            // was asked.
            prompter.answer(c.answer);
        }
        prompter.answerFile(folder);
        auto window = open(store(files));
        window->saveAllAttachments();

        QStringList questions;
        for (const auto& asked : prompter.asked())
            if (asked.kind == s("confirm"))
                questions << asked.text;
        // The one question names the full path and parts its two lines with \r.
        EXPECT_EQ(questions, taken ? QStringList{takenFile + s(" already exists.\rDo you want "
                                                               "to replace it?")}
                                   : QStringList())
            << c.name;
        EXPECT_EQ(bytesOf(folder + s("/screen01.jpg")), bytesOf(files[0])) << c.name;
        // No keeps "mine", Yes replaces it, and with no taken name the copy is written as usual.
        EXPECT_EQ(bytesOf(takenFile), !taken || c.takenReplaced ? bytesOf(files[1]) : "mine")
            << c.name;
        // Cancel stops before screen03.jpg, though screen01.jpg was already written.
        EXPECT_EQ(QFile::exists(folder + s("/screen03.jpg")), c.lastWritten) << c.name;
        // Save All remembers the folder with a trailing slash.
        EXPECT_EQ(prefs.DefaultSaveFolder, folder + s("/"));
        EXPECT_TRUE(prompter.scriptUsedUp());
        button(*window, "bnCancel")->click();
        prompter = ScriptedPrompter();
    }
}

TEST_F(ViewerTest, SaveAsCopiesTheSelectedAttachment) {
    const QStringList files = screens();
    auto window = open(store(files));
    // Row 1 is the second attachment, so the copy must match files[1].
    attachments(*window)->setCurrentRow(1);
    const QString target = path(s("copy.jpg"));
    ViewerFiles::writeFile(target, "older");
    prompter.answerFile(target);
    window->saveAttachmentAs();
    EXPECT_EQ(bytesOf(target), bytesOf(files[1]));
    // Save As remembers the folder without the trailing slash Save All adds.
    EXPECT_EQ(prefs.DefaultSaveFolder, QFileInfo(target).absolutePath());
}

TEST_F(ViewerTest, OnlyOutboxMessagesAreEdited) {
    for (const Mailbox box : {Mailbox::Outbox, Mailbox::Sent}) {
        const qint64 id = store({}, box);
        auto window = open(id, box);
        const bool editable = box == Mailbox::Outbox;
        EXPECT_EQ(subject(*window)->isReadOnly(), !editable);
        EXPECT_EQ(body(*window)->isReadOnly(), !editable);
        EXPECT_EQ(button(*window, "bnOK")->isVisible(), editable);
        if (editable) {
            // OK stays disabled until the subject or body changes.
            EXPECT_FALSE(button(*window, "bnOK")->isEnabled());
            QTest::keyClicks(subject(*window), s(" again"));
            body(*window)->appendPlainText(s("third line"));
            ASSERT_TRUE(button(*window, "bnOK")->isEnabled());
            button(*window, "bnOK")->click();
            const auto row = dm->message(box, id);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->Subject, s("Screens again"));
            // The body is stored with CRLF after every line, the last included.
            EXPECT_EQ(row->Body, s("first line\r\nsecond line\r\nthird line\r\n"));
        }
    }
}

TEST_F(ViewerTest, ThePositionIsKeptUnderMessageView) {
    QSettings settings(path(s("settings.ini")), QSettings::IniFormat);
    SettingsStore store(settings);
    // this-> is needed because the local SettingsStore named store hides the fixture's store().
    const qint64 id = this->store({});
    {
        // Closing this first window inside the block stores its placement under MessageView.
        MessageViewer window(*dm, Mailbox::Outbox, id, prompter);
        window.setSettingsStore(&store);
        window.show();
        window.setGeometry(40, 50, 520, 600);
        button(window, "bnCancel")->click();
    }
    const auto saved = store.placement(s("MessageView"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->rect.size(), QSize(520, 600));
    // A second window on the same store must come back at the saved size.
    MessageViewer again(*dm, Mailbox::Outbox, id, prompter);
    again.setSettingsStore(&store);
    again.show();
    EXPECT_EQ(again.size(), QSize(520, 600));
    button(again, "bnCancel")->click();
}

TEST_F(ViewerTest, TheWindowAnswersWhileAnArchiveIsReadAndClosingEndsTheReading) {
    const QByteArray picture = ViewerFiles::jpeg(640, 480, 0xff0080ff);
    CraftedZip zip;
    for (int i = 0; i < 40; ++i)
        zip.add(QStringLiteral("shot%1.jpg").arg(i), picture);
    ASSERT_TRUE(zip.write(path(s("many.zip"))));
    MessageViewer window(*dm, Mailbox::Outbox, store({path(s("many.zip"))}), prompter);
    HeldPace held;
    // The worker is held after its first picture, so with 40 in the archive the reading cannot end
    // on its own while the window is checked.
    window.setLoaderPace(held.pace());
    PaintCounter counter;
    window.installEventFilter(&counter);
    window.show();

    // The worker is held after the first picture: the window shows it,
    // lists the attachment and paints while the archive is still being read.
    ASSERT_TRUE(waitUntil([&] { return window.imageCount() == 1; }, s("the first thumbnail")));
    EXPECT_FALSE(window.isLoaded());
    EXPECT_EQ(listed(window).size(), 1);
    // Zeroed before update() so only a paint asked for now counts.
    counter.paints = 0;
    window.update();
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; }, s("a paint during the reading")));

    // Closing ends the reading before the attachments' copies go.
    button(window, "bnCancel")->click();
    // Cancel hides the window at once, though the worker is held mid-archive.
    EXPECT_FALSE(window.isVisible());
    // Any signals queued by the worker are delivered here; the count staying at 1 shows no picture
    // arrived after closing.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.imageCount(), 1);
    EXPECT_FALSE(window.isLoaded());
    // The copies are gone, so the reading ended before they were removed.
    EXPECT_EQ(leftOver(), QStringList());
}

TEST_F(ViewerTest, ABudgetThatRunsOutSaysSoAndShowsTheRestByName) {
    // Six 1600 x 1200 pictures against a 400,000-byte budget: at least one thumbnail must fit, but
    // not all six.
    const QByteArray picture = ViewerFiles::jpeg(1600, 1200, 0xff20a040);
    CraftedZip zip;
    for (int i = 0; i < 6; ++i)
        zip.add(QStringLiteral("shot%1.jpg").arg(i), picture);
    ASSERT_TRUE(zip.write(path(s("many.zip"))));
    MessageViewer window(*dm, Mailbox::Outbox, store({path(s("many.zip"))}), prompter);
    // Room for one or two thumbnails of the column's width.
    window.setThumbnailBudget(400000);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isLoaded(); }, s("the message loaded")));

    ASSERT_EQ(window.imageCount(), 6);
    int shown = 0;
    // Thumbnails are filled in order, so the first null one marks where the budget ran out, and
    // every later one must be null too.
    while (shown < 6 && !window.image(shown).thumbnail.isNull())
        ++shown;
    EXPECT_GE(shown, 1);
    EXPECT_LT(shown, 6);
    for (int i = shown; i < 6; ++i) {
        EXPECT_TRUE(window.image(i).thumbnail.isNull()) << i;
        // A picture without a thumbnail is shown as a label carrying its entry name, with a height
        // above zero.
        const auto* name = control<QLabel>(window, QStringLiteral("Image%1").arg(i));
        EXPECT_EQ(name->text(), QStringLiteral("shot%1.jpg").arg(i));
        EXPECT_GT(name->height(), 0);
    }
    const QStringList texts = listed(window);
    // The budget note is added to the list as a second item, after the archive.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(s("many.zip (")));
    EXPECT_EQ(
        texts[1].trimmed(),
        s("Thumbnails past 0 MB of memory are not shown; those pictures are listed by name."));
    button(window, "bnCancel")->click();
}

} // namespace
