/*
 * Drives a real MainWindow to test image tabs: deleting and replacing tabs, opening files, the
 * picture memory limit, renaming, saving, Save All with backups, the clipboard and which commands
 * are enabled. Each test gets two temporary folders, one passed to the window as the program's
 * temporary folder and one standing for the user's own files, plus a scripted prompter whose
 * queued answers are used in order while it records every question. Page 0 of "imagePages" is the
 * EMail page, so image tab i is page i + 1, which is why renameTab and setCurrentIndex take
 * numbers one above those given to tabs().at. Files listed in RunFiles belong to the program and
 * are expected to be deleted with their tab; files in UserFiles never are.
 */
#include "app/ImageTabs.h"
#include "app/CaptureCommands.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"

#include "Controls.h"
#include "FullDisk.h"
#include "ScriptedPrompter.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Reports success for every link without opening anything, so no test starts a browser or mail
// program.
class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

// A uniformly coloured 32-bit picture; at 4 bytes per pixel its memory size is w * h * 4.
QImage picture(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ImageTabsTest : public ::testing::Test {
protected:
    QTemporaryDir temp; // the program's temporary folder
    QTemporaryDir user; // the user's own folder
    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    std::unique_ptr<MainWindow> main;

    // The temporary path is given with a trailing slash, so the window can append file names to it
    // directly.
    void SetUp() override {
        main = std::make_unique<MainWindow>(MainWindow::Services{
            prompter, prefs, shell, HelpLinks{}, {}, temp.path() + QLatin1Char('/')});
        main->resize(900, 700);
        main->show();
    }

    QString tempPath(const QString& name) const { return temp.filePath(name); }

    // A picture the user has on disk.
    QString userImage(const QString& name, QRgb colour = 0xff336699) {
        const QString path = user.filePath(name);
        EXPECT_TRUE(picture(64, 48, colour).save(path, "BMP"));
        return path;
    }

    // A capture as the capture command leaves it: a temporary document.
    QString capture(const QString& name) {
        const QString path = tempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImageFiles::captureDocument(picture(80, 60, 0xffcc8800)));
        file.close();
        main->files().RunFiles << path;
        EXPECT_TRUE(main->tabs().addImageTab(path));
        return path;
    }

    // The file answer is queued first because Open asks for the file inside the trigger.
    QString loadUser(const QString& name) {
        const QString path = userImage(name);
        prompter.answerFile(path);
        main->commands().action(Command::Open)->trigger();
        return path;
    }

    // The current page index, where 0 is the EMail page.
    int page() const {
        return control<QTabWidget>(*main->centralWidget(), "imagePages")->currentIndex();
    }
    QString currentCaption() const {
        return control<QTabWidget>(*main->centralWidget(), "imagePages")->tabText(page());
    }
};

// With three captures on pages 1 to 3, page 2 is screen02.
TEST_F(ImageTabsTest, DeletingPicksTheRightNeighbourThenTheLastThenTheMailPage) {
    capture(QStringLiteral("screen01.pvt"));
    capture(QStringLiteral("screen02.pvt"));
    capture(QStringLiteral("screen03.pvt"));
    control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(2);
    // One Yes for each of the three delete confirmations.
    for (int i = 0; i < 3; ++i)
        prompter.answer(Prompter::Answer::Yes);

    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_EQ(currentCaption(), QStringLiteral("screen03")) << "the tab to the right";
    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_EQ(currentCaption(), QStringLiteral("screen01")) << "the new last tab";
    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_EQ(page(), 0) << "the EMail page";
    EXPECT_TRUE(main->tabs().count() == 0);
    EXPECT_FALSE(control<QToolButton>(*main, "bnSaveToFile")->isEnabled());
    EXPECT_EQ(prompter.texts(),
              QStringList(3, QStringLiteral("Are you sure you want to delete this image?")));
}

// The snapshot is taken before any tab exists, so the later comparison shows that deleting both
// tabs leaves the temporary folder as it was.
TEST_F(ImageTabsTest, DeletingRemovesCapturesButNeverTheUsersFile) {
    // A tab leaves no file of its own behind in the temporary folder.
    const QStringList before = QDir(temp.path()).entryList(QDir::Files);
    const QString mine = loadUser(QStringLiteral("holiday.bmp"));
    const QString shot = capture(QStringLiteral("screen02.pvt"));

    // The current tab is the capture, added last, so No declines deleting it.
    prompter.answer(Prompter::Answer::No);
    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_EQ(main->tabs().count(), 2) << "No keeps the tab";

    prompter.answer(Prompter::Answer::Yes);
    prompter.answer(Prompter::Answer::Yes);
    main->commands().action(Command::CloseTab)->trigger();
    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_FALSE(QFile::exists(shot));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(QFile::exists(mine));
}

TEST_F(ImageTabsTest, NoDeletingWhileCapturing) {
    capture(QStringLiteral("screen01.pvt"));
    main->busy().Capturing = true;
    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_EQ(main->tabs().count(), 1);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral(
                  "Capturing in progress.\rDelete cannot be performed at this time.\r"
                  "Please try again later.")});
}

TEST_F(ImageTabsTest, NewAsksThenRemovesEveryTab) {
    const QString mine = loadUser(QStringLiteral("a.bmp"));
    const QString shot = capture(QStringLiteral("screen02.pvt"));
    // The comment tabs are set to no page so the check below proves that New selects the Comments
    // page even when the user says No.
    control<QTabWidget>(*main->centralWidget(), "commentTabs")->setCurrentIndex(-1);

    prompter.answer(Prompter::Answer::No);
    main->commands().action(Command::New)->trigger();
    EXPECT_EQ(main->tabs().count(), 2);
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "commentTabs")->currentIndex(), 0)
        << "only the Comments page is shown";

    prompter.answer(Prompter::Answer::Yes);
    main->commands().action(Command::New)->trigger();
    EXPECT_TRUE(main->tabs().count() == 0);
    // Only the EMail page is left.
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "imagePages")->count(), 1);
    EXPECT_FALSE(QFile::exists(shot));
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_FALSE(control<QToolButton>(*main, "bnDeleteAll")->isEnabled());
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("Are you sure you want to delete all images?"));
}

TEST_F(ImageTabsTest, BadFileLeavesNoTab) {
    const QString broken = user.filePath(QStringLiteral("broken.pv"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given explicitly because the bytes contain zeros that would end a C string
    // early; no decoder accepts the content.
    file.write("\x10\x00\x00\x00not a jpeg at all", 21);
    file.close();
    prompter.answerFile(broken);
    main->commands().action(Command::Open)->trigger();
    EXPECT_TRUE(main->tabs().count() == 0);
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "imagePages")->count(), 1);
    EXPECT_EQ(page(), 0);
    // A file that cannot be loaded is expected to end in an error message, not in a question.
    ASSERT_EQ(prompter.asked().back().kind, QStringLiteral("error"));
    EXPECT_TRUE(QFile::exists(broken)) << "a user's file is never deleted";
}

TEST_F(ImageTabsTest, OpenPicturesTogetherStayUnderTheMemoryLimit) {
    // Three user pictures of 64 x 48 take 12288 bytes each; two fit.
    PictureMemory& memory = main->tabs().pictureMemory();
    memory.setLimit(30000);
    loadUser(QStringLiteral("one.bmp"));
    loadUser(QStringLiteral("two.bmp"));
    EXPECT_EQ(memory.used(), 2 * 12288);

    loadUser(QStringLiteral("three.bmp"));
    EXPECT_EQ(main->tabs().count(), 2);
    ASSERT_EQ(prompter.asked().back().kind, QStringLiteral("error"));
    EXPECT_TRUE(prompter.texts().last().contains(QStringLiteral("too large")))
        << prompter.texts().last().toStdString();
    EXPECT_EQ(memory.used(), 2 * 12288) << "a refused picture holds nothing";

    // A capture is already in memory: it is counted, never refused.
    const QString shot = tempPath(QStringLiteral("screen01.pvt"));
    main->files().RunFiles << shot;
    ASSERT_TRUE(main->tabs().addImageTab(shot, picture(80, 60, 0xff00ff00)));
    // The 80 x 60 capture adds 19200 bytes, bringing the total to 43776, above the limit, yet the
    // tab is still added.
    EXPECT_EQ(memory.used(), 2 * 12288 + 80 * 60 * 4);

    // Closing tabs gives their memory back.
    prompter.answer(Prompter::Answer::Yes);
    main->commands().action(Command::New)->trigger();
    EXPECT_EQ(memory.used(), 0);
    // After New freed everything, the picture refused earlier fits.
    loadUser(QStringLiteral("three.bmp"));
    EXPECT_EQ(main->tabs().count(), 1);
}

// Opening a file that already has a tab selects that tab, page 1, instead of adding a third.
TEST_F(ImageTabsTest, LoadingAnOpenFileActivatesItsTab) {
    const QString first = loadUser(QStringLiteral("first.bmp"));
    loadUser(QStringLiteral("second.bmp"));
    prompter.answerFile(first);
    main->commands().action(Command::Open)->trigger();
    EXPECT_EQ(main->tabs().count(), 2);
    EXPECT_EQ(page(), 1);
    EXPECT_TRUE(main->files().UserFiles.contains(first));
}

// One rename case: what the user types, and the caption and file name expected in the temporary
// folder afterwards.
struct RenameCase {
    const char* name;
    std::optional<QString> typed; // nullopt: the user cancels
    const char* caption;
    const char* file; // in the temporary folder
};

// Test names and failures show the case by its name.
void PrintTo(const RenameCase& c, std::ostream* os) {
    *os << c.name;
}

class RenameTest : public ImageTabsTest, public ::testing::WithParamInterface<RenameCase> {};

// Page 1 is the capture, tab 0; its file is expected to move to the new name in the temporary
// folder and to stay in RunFiles.
TEST_P(RenameTest, MovesTheTabsFileIntoTheTemporaryFolder) {
    const QString shot = capture(QStringLiteral("screen01.pvt"));
    prompter.answerInput(GetParam().typed);
    main->tabs().renameTab(1);
    EXPECT_EQ(currentCaption(), QString::fromUtf8(GetParam().caption));
    const QString target = tempPath(QString::fromUtf8(GetParam().file));
    EXPECT_EQ(main->tabs().at(0)->backingFile(), target);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(main->files().RunFiles.contains(target));
    // Cancelling or typing nothing keeps screen01.pvt, so there is nothing moved to check.
    if (target != shot) {
        EXPECT_FALSE(QFile::exists(shot)) << "moved, not copied";
    }
}

const QString Long200(200, QLatin1Char('x'));

// The cases cover a plain name, a name already ending in .pvt in either case, cancelling, a path
// cut to its last part, an empty answer and non-ASCII text.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameTest,
    ::testing::Values(RenameCase{"Plain", QStringLiteral("abc"), "abc", "abc.pvt"},
                      RenameCase{"AlreadyPvt", QStringLiteral("shot.pvt"), "shot", "shot.pvt"},
                      RenameCase{"UpperPvt", QStringLiteral("SHOT.PVT"), "SHOT", "SHOT.PVT"},
                      RenameCase{"Cancelled", std::nullopt, "screen01", "screen01.pvt"},
                      RenameCase{"PathIsCutToItsName", QStringLiteral("../../etc/passwd"), "passwd",
                                 "passwd.pvt"},
                      RenameCase{"EmptyKeepsTheName", QString(), "screen01", "screen01.pvt"},
                      RenameCase{"Unicode", QStringLiteral("Übersicht ✓"), "Übersicht ✓",
                                 "Übersicht ✓.pvt"}),
    [](const auto& info) { return std::string(info.param.name); });

// A 200 character name is cut to its first 160 characters for the caption.
TEST_F(ImageTabsTest, RenameKeepsTheFirst160Characters) {
    capture(QStringLiteral("screen01.pvt"));
    prompter.answerInput(QString(200, QLatin1Char('x')));
    main->tabs().renameTab(1);
    EXPECT_EQ(currentCaption(), QString(160, QLatin1Char('x')));
}

// abc.pvt already exists, so the rename takes the next free name, abc (2).pvt, and the other file
// keeps its contents.
TEST_F(ImageTabsTest, RenameNeverTakesOverAnotherFile) {
    QFile other(tempPath(QStringLiteral("abc.pvt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("another tab's document");
    other.close();
    capture(QStringLiteral("screen01.pvt"));
    prompter.answerInput(QStringLiteral("abc"));
    main->tabs().renameTab(1);
    EXPECT_EQ(main->tabs().at(0)->backingFile(), tempPath(QStringLiteral("abc (2).pvt")));
    EXPECT_EQ(currentCaption(), QStringLiteral("abc (2)"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another tab's document"));
}

// 160 CJK characters are 480 bytes of UTF-8: more than a file name may hold.
TEST_F(ImageTabsTest, RenameTheFileSystemRefusesKeepsTheNameAndFile) {
    const QString shot = capture(QStringLiteral("screen01.pvt"));
    const QString mine = loadUser(QStringLiteral("holiday.bmp"));
    // Each character takes three bytes in UTF-8, which gives the 480 bytes above.
    const QString tooLong(160, QChar(0x6F22));
    // The same too-long name is tried on a capture, page 1, and on a user's file, page 2; both are
    // expected to keep their caption and file and to report the file system's reason.
    for (const auto& [page, file] : {std::pair{1, shot}, std::pair{2, mine}}) {
        control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(page);
        const QString caption = currentCaption();
        prompter.answerInput(tooLong);
        main->tabs().renameTab(page);
        EXPECT_EQ(currentCaption(), caption);
        EXPECT_EQ(main->tabs().at(page - 1)->backingFile(), file);
        EXPECT_TRUE(QFile::exists(file));
        ASSERT_FALSE(prompter.texts().isEmpty());
        EXPECT_TRUE(prompter.texts().last().startsWith(QStringLiteral("Unable to rename")));
        EXPECT_TRUE(prompter.texts().last().contains(QStringLiteral("File name too long")))
            << prompter.texts().last().toStdString();
    }
}

// A dangling link in the temporary folder is a name in use: renaming onto
// it would create the file it points to.
TEST_F(ImageTabsTest, RenameTreatsADanglingLinkAsTaken) {
    const QString pointedAt = user.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(pointedAt, tempPath(QStringLiteral("abc.pvt"))));
    capture(QStringLiteral("screen01.pvt"));
    prompter.answerInput(QStringLiteral("abc"));
    main->tabs().renameTab(1);
    EXPECT_EQ(main->tabs().at(0)->backingFile(), tempPath(QStringLiteral("abc (2).pvt")));
    EXPECT_FALSE(QFile::exists(pointedAt));

    // The second rename finds abc.pvt taken by the link and abc (2).pvt by the first tab, so it
    // gets abc (3).pvt.
    loadUser(QStringLiteral("holiday.bmp")); // copied, not moved
    prompter.answerInput(QStringLiteral("abc"));
    main->tabs().renameTab(2);
    EXPECT_EQ(main->tabs().at(1)->backingFile(), tempPath(QStringLiteral("abc (3).pvt")));
    EXPECT_FALSE(QFile::exists(pointedAt));
}

// The user's file stays where it is; the copy under the new name goes to the temporary folder.
TEST_F(ImageTabsTest, RenamingAUsersFileCopiesIt) {
    const QString mine = loadUser(QStringLiteral("holiday.bmp"));
    prompter.answerInput(QStringLiteral("trip"));
    main->tabs().renameTab(1);
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("trip.pvt"))));
}

// An unsupported extension is refused before anything is written, so the tab keeps its file and
// its changed state.
TEST_F(ImageTabsTest, SaveAsMakesTheFileTheUsersAndUnsupportedChangesNothing) {
    const QString shot = capture(QStringLiteral("screen01.pvt"));
    main->tabs().at(0)->setModified(true);

    const QString bad = user.filePath(QStringLiteral("shot.tiff"));
    prompter.answerFile(bad);
    main->commands().action(Command::Save)->trigger();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Unsupported File Format!"));
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_EQ(main->tabs().at(0)->backingFile(), shot);
    EXPECT_TRUE(main->tabs().at(0)->isModified());

    // Saving as .pv makes the file the user's: the caption follows its base name, the tab is no
    // longer changed, and its folder becomes the default save folder.
    const QString good = user.filePath(QStringLiteral("Meeting.pv"));
    prompter.answerFile(good);
    main->commands().action(Command::Save)->trigger();
    EXPECT_TRUE(QFile::exists(good));
    EXPECT_EQ(currentCaption(), QStringLiteral("Meeting"));
    EXPECT_EQ(main->tabs().at(0)->backingFile(), good);
    EXPECT_FALSE(main->tabs().at(0)->isModified());
    EXPECT_TRUE(main->files().UserFiles.contains(good));
    EXPECT_EQ(prefs.DefaultSaveFolder, user.path());
}

TEST_F(ImageTabsTest, SavesOnAFullDiskSayWhyAndChangeNothing) {
    // A disk holding 4 KiB, too small for any saved form of the picture below.
    const FullDisk disk(4);
    // Noise: no format squeezes it into the disk's 4 KiB.
    QImage noise(160, 120, QImage::Format_RGB32);
    // Each pixel is the next value of a linear recurrence, so neighbouring pixels differ and no
    // format compresses the picture into 4 KiB.
    quint32 state = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, state = state * 1664525u + 1013904223u);
    const QString shot = tempPath(QStringLiteral("screen01.pvt"));
    ASSERT_TRUE(main->tabs().addImageTab(shot, noise));
    main->tabs().at(0)->setModified(true);
    const QString savedFolder = prefs.DefaultSaveFolder;

    // A failed save in any format is expected to leave no file and to change neither the caption,
    // the backing file, the changed state, the user files nor the default folder.
    for (const char* name : {"full.pv", "full.bmp", "full.jpg"}) {
        const QString target = disk.filePath(QLatin1String(name));
        prompter.answerFile(target);
        main->commands().action(Command::Save)->trigger();
        // The message names the file, then after a carriage return the reason the disk gives.
        EXPECT_EQ(prompter.texts().last(),
                  QStringLiteral("Unable to save \"%1\".\r%2").arg(target, disk.reason()));
        EXPECT_FALSE(QFile::exists(target)) << name;
        EXPECT_EQ(currentCaption(), QStringLiteral("screen01")) << name;
        EXPECT_EQ(main->tabs().at(0)->backingFile(), shot) << name;
        EXPECT_TRUE(main->tabs().at(0)->isModified()) << name;
        EXPECT_FALSE(main->files().UserFiles.contains(target)) << name;
    }
    EXPECT_EQ(prefs.DefaultSaveFolder, savedFolder);

    // Save All needs two tabs.
    ASSERT_TRUE(main->tabs().addImageTab(tempPath(QStringLiteral("screen02.pvt")), noise));
    // Remembered to check that Save All asked at least twice: once for the folder, then to report
    // the failure.
    const qsizetype asked = prompter.asked().size();
    prompter.answerFile(disk.filePath(QString()));
    main->commands().action(Command::SaveAll)->trigger();
    ASSERT_GT(prompter.asked().size(), asked + 1) << "the folder, then the failure";
    EXPECT_TRUE(prompter.texts().last().endsWith(disk.reason()));
    EXPECT_TRUE(main->tabs().at(0)->isModified()) << "Save All";
}

// The capture is saved as screen01.pv beside an older file of that name, which is expected to
// become "Backup of screen01.pv" holding its old contents.
TEST_F(ImageTabsTest, SaveAllBacksUpWhatItWouldReplace) {
    capture(QStringLiteral("screen01.pvt"));
    loadUser(QStringLiteral("photo.bmp"));
    QTemporaryDir target;
    QFile old(target.filePath(QStringLiteral("screen01.pv")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("last week");
    old.close();
    for (int i = 0; i < main->tabs().count(); ++i)
        main->tabs().at(i)->setModified(true);

    // Trailing blanks in the folder's name are expected to be trimmed: the default folder becomes
    // the path with a slash appended.
    prompter.answerFile(target.path() + QStringLiteral("  "));
    main->commands().action(Command::SaveAll)->trigger();
    QFile backup(target.filePath(QStringLiteral("Backup of screen01.pv")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("last week"));
    EXPECT_TRUE(
        ImageFiles::loadImageFile(target.filePath(QStringLiteral("screen01.pv"))).has_value());
    EXPECT_TRUE(
        ImageFiles::loadImageFile(target.filePath(QStringLiteral("photo.bmp"))).has_value());
    for (int i = 0; i < main->tabs().count(); ++i)
        EXPECT_FALSE(main->tabs().at(i)->isModified());
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "imagePages")->tabText(1),
              QStringLiteral("screen01"))
        << "captions stay";
    EXPECT_EQ(prefs.DefaultSaveFolder, target.path() + QLatin1Char('/'));
}

// An opened .pv document is saved back into its own file, with its backup beside it in the user's
// folder; only the capture goes to the chosen folder.
TEST_F(ImageTabsTest, SaveAllWritesAnOpenedDocumentBackIntoItsOwnFile) {
    const QString document = user.filePath(QStringLiteral("invoice-review.pv"));
    ASSERT_EQ(ImageFiles::saveImageFile(document, {picture(64, 48, 0xff336699), QImage(), {}}, 90),
              ImageFiles::SaveResult::Ok);
    // Reads the document's original bytes, or none if it cannot be opened, to compare with the
    // backup later.
    const QByteArray before = [&] {
        QFile f(document);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    prompter.answerFile(document);
    main->commands().action(Command::Open)->trigger();
    capture(QStringLiteral("screen01.pvt"));
    for (int i = 0; i < main->tabs().count(); ++i)
        main->tabs().at(i)->setModified(true);

    QTemporaryDir target;
    prompter.answerFile(target.path());
    main->commands().action(Command::SaveAll)->trigger();
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{"screen01.pv"})
        << "only the capture goes to the chosen folder";
    QFile backup(user.filePath(QStringLiteral("Backup of invoice-review.pv")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), before);
    EXPECT_TRUE(ImageFiles::loadImageFile(document).has_value());
    EXPECT_FALSE(main->tabs().at(0)->isModified());
}

TEST_F(ImageTabsTest, SaveAllOnAFullDiskKeepsTheOlderBackupAndTheFile) {
    // A 64 KiB disk; the existing comment explains why the file sizes depend on whether it could
    // be mounted.
    FullDisk disk(64);
    // A file the copy for its backup cannot fit beside (on a 64 KiB disk,
    // or past a 64 KiB file size limit), and last week's backup of it.
    const QByteArray lastWeek(disk.mounted() ? 40 * 1024 : 100 * 1024, 'w');
    ASSERT_TRUE(disk.put(QStringLiteral("screen01.pv"), lastWeek));
    ASSERT_TRUE(disk.put(QStringLiteral("Backup of screen01.pv"), "the week before"));
    capture(QStringLiteral("screen01.pvt"));
    capture(QStringLiteral("screen02.pvt")); // Save All needs two tabs
    main->tabs().at(0)->setModified(true);

    // Save All asks for a folder; the disk's own folder is given.
    prompter.answerFile(disk.filePath(QString()));
    main->commands().action(Command::SaveAll)->trigger();
    EXPECT_TRUE(prompter.texts().last().contains(QLatin1String("could not be backed up")))
        << prompter.texts().last().toStdString();
    QFile backup(disk.filePath(QStringLiteral("Backup of screen01.pv")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("the week before"));
    QFile file(disk.filePath(QStringLiteral("screen01.pv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Without a backup the file is not replaced, and the tab stays changed so the work is not
    // lost.
    EXPECT_EQ(file.readAll(), lastWeek) << "not replaced without its backup";
    EXPECT_TRUE(main->tabs().at(0)->isModified());
}

// Copy puts the whole picture with its comments on the clipboard, as PNG
// and as a file, whatever part of it the view shows.
TEST_F(ImageTabsTest, ClipboardGetsTheWholePictureWithItsComments) {
    const QString path = tempPath(QStringLiteral("screen01.pvt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ImageFiles::captureDocument(picture(1200, 580, 0xffcc8800)));
    file.close();
    ASSERT_TRUE(main->tabs().addImageTab(path));
    ImageTab* tab = main->tabs().currentTab();
    // The comment box spans x 1000 to 1150 and y 500 to 560 of a 1200 x 580 picture, far beyond
    // the part the view shows.
    CommentRecord box;
    box.BoxLeft = 1000;
    box.BoxTop = 500;
    box.BoxWidth = 150;
    box.BoxHeight = 60;
    box.TipX = 1190;
    box.TipY = 20;
    box.Text = QStringLiteral("Far corner");
    tab->appendComment(box);
    tab->redrawComments();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    ASSERT_LT(tab->scrollArea()->viewport()->width(), 1200) << "the view shows a part";

    // The PNG on the clipboard is expected to equal the display image, comments drawn in, at full
    // size.
    main->commands().action(Command::CopyImage)->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
              tab->displayImage().convertToFormat(QImage::Format_RGB32));
    // (1100, 530) lies inside the comment box, so the copied pixel differs from the plain picture
    // there.
    EXPECT_NE(copied.pixel(1100, 530), tab->workImage().pixel(1100, 530)) << "the comment shows";
    ASSERT_EQ(data->urls().size(), 1);
    const QString copiedFile = data->urls().first().toLocalFile();
    EXPECT_EQ(QFileInfo(copiedFile).fileName(), QStringLiteral("screen01.png"));
    EXPECT_EQ(QImage(copiedFile).convertToFormat(QImage::Format_RGB32),
              copied.convertToFormat(QImage::Format_RGB32));

    // Destroying the window is expected to remove the file it put on the clipboard.
    main.reset();
    EXPECT_FALSE(QFile::exists(copiedFile)) << "the file goes with the program";
}

TEST_F(ImageTabsTest, CapturesGoOnTheClipboardWhenThePreferenceSaysSo) {
    // Both settings are checked in one test; clearing the clipboard first means a copy can only
    // come from this pass's capture.
    for (const bool on : {false, true}) {
        QGuiApplication::clipboard()->clear();
        prefs.CopyCaptureToClipboard = on;
        const QImage shot = picture(90, 70, on ? 0xff2040e0 : 0xff10a010);
        ASSERT_TRUE(
            main->tabs().addCaptureTab(tempPath(QStringLiteral("screen0%1.pvt").arg(on)), shot));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // An empty clipboard gives no mime data at all, which is read as a null picture.
        const QImage copied =
            data ? QImage::fromData(data->data(QStringLiteral("image/png")), "PNG") : QImage();
        if (on)
            EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), shot);
        else
            EXPECT_TRUE(copied.isNull());
    }
}

// The command state for 0, 1 and 2 images, on an image page and on "EMail".
struct StateCase {
    const char* name;
    int images;
    bool mailPage;
    // Delete tab/Copy, Draw/Crop/Mode/Clear, Save/New/Send/Properties/Zip All,
    // Send current image, Save All/Send all images; the Send button's menu.
    bool tabCommands, modeCommands, fileCommands, sendCurrent, allCommands, sendMenu;
};

// Test names and failures show the case by its name.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandStateTest : public ImageTabsTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(CommandStateTest, FollowsTheTable) {
    const StateCase& c = GetParam();
    for (int i = 0; i < c.images; ++i)
        capture(QStringLiteral("screen0%1.pvt").arg(i + 1));
    // The mail page is page 0; otherwise the last image, page c.images, is shown.
    control<QTabWidget>(*main->centralWidget(), "imagePages")
        ->setCurrentIndex(c.mailPage ? 0 : c.images);

    for (QObject* o : std::initializer_list<QObject*>{control<QToolButton>(*main, "bnCloseTab"),
                                                      main->commands().action(Command::CloseTab),
                                                      main->commands().action(Command::CopyImage)})
        EXPECT_EQ(o->property("enabled").toBool(), c.tabCommands) << o->objectName().toStdString();
    for (QObject* o : std::initializer_list<QObject*>{
             control<QToolButton>(*main, "bnDraw"), control<QToolButton>(*main, "bnCrop"),
             main->commands().action(Command::Mode), main->commands().action(Command::Clear)})
        EXPECT_EQ(o->property("enabled").toBool(), c.modeCommands) << o->objectName().toStdString();
    for (QObject* o : std::initializer_list<QObject*>{
             control<QToolButton>(*main, "bnSaveToFile"), main->commands().action(Command::Save),
             control<QToolButton>(*main, "bnDeleteAll"), main->commands().action(Command::New),
             control<QToolButton>(*main, "bnSend"), control<QToolButton>(*main, "bnProperties"),
             main->commands().action(Command::zipAll)})
        EXPECT_EQ(o->property("enabled").toBool(), c.fileCommands) << o->objectName().toStdString();
    EXPECT_EQ(main->commands().action(Command::Send)->isEnabled(), c.sendCurrent);
    EXPECT_EQ(main->commands().action(Command::SaveAll)->isEnabled(), c.allCommands);
    EXPECT_EQ(main->commands().action(Command::SendAll)->isEnabled(), c.allCommands);
    EXPECT_EQ(control<QToolButton>(*main, "bnSend")->menu() != nullptr, c.sendMenu);
    // These controls are expected to be enabled in every row of the table.
    for (QObject* o : std::initializer_list<QObject*>{
             control<QToolButton>(*main, "bnLoadFromFile"),
             control<QToolButton>(*main, "bnManageOutbox"),
             control<QToolButton>(*main, "bnManageSent"), control<QToolButton>(*main, "bnFormat"),
             control<QToolButton>(*main, "bnCapture"), control<QToolButton>(*main, "bnQuit"),
             main->commands().action(Command::Open), main->commands().action(Command::Close),
             main->commands().action(Command::Shutdown),
             main->commands().action(Command::ManageOutbox)})
        EXPECT_TRUE(o->property("enabled").toBool()) << o->objectName().toStdString();
    if (c.sendMenu) {
        // Emitting aboutToShow updates the menu's entries as opening it would; sending the current
        // image needs an image page.
        control<QMenu>(*main, "mnuSend")->aboutToShow();
        EXPECT_TRUE(main->commands().action(Command::SendAllImages)->isEnabled());
        EXPECT_EQ(main->commands().action(Command::SendCurrentImage)->isEnabled(), !c.mailPage);
    }
}

// Tab and mode commands need an image page, file commands any image, and Save All, Send all and
// the Send menu at least two images.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandStateTest,
    ::testing::Values(
        StateCase{"NoImage", 0, true, false, false, false, false, false, false},
        StateCase{"OneImageOnItsPage", 1, false, true, true, true, true, false, false},
        StateCase{"OneImageOnMailPage", 1, true, false, false, true, false, false, false},
        StateCase{"TwoImagesOnImagePage", 2, false, true, true, true, true, true, true},
        StateCase{"TwoImagesOnMailPage", 2, true, false, false, true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With two images the Send button has a menu; at one image it loses the menu, and at none it stays
// without one and is disabled.
TEST_F(ImageTabsTest, SendButtonKeepsItsLastFormWhenTheLastImageGoes) {
    capture(QStringLiteral("screen01.pvt"));
    capture(QStringLiteral("screen02.pvt"));
    ASSERT_NE(control<QToolButton>(*main, "bnSend")->menu(), nullptr);
    prompter.answer(Prompter::Answer::Yes);
    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_EQ(control<QToolButton>(*main, "bnSend")->menu(), nullptr)
        << "one image: its click sends";
    prompter.answer(Prompter::Answer::Yes);
    main->commands().action(Command::CloseTab)->trigger();
    EXPECT_EQ(control<QToolButton>(*main, "bnSend")->menu(), nullptr);
    EXPECT_FALSE(control<QToolButton>(*main, "bnSend")->isEnabled());
}

TEST_F(ImageTabsTest, FilesFromTheCommandLineOpenAsUserFiles) {
    const QString a = userImage(QStringLiteral("a.bmp"));
    const QString b = userImage(QStringLiteral("b.bmp"));
    // The second a already has a tab, so it is expected to select that tab, page 1, instead of
    // opening a third.
    main->openFiles({a, b, a});
    EXPECT_EQ(main->tabs().count(), 2) << "an open file is not opened twice";
    EXPECT_TRUE(main->files().UserFiles.contains(a));
    EXPECT_TRUE(main->files().UserFiles.contains(b));
    EXPECT_EQ(page(), 1);
}

} // namespace
