#include "AccessibleProgramTest.h"
#include "document/ImageFiles.h"

#include <QDir>
#include <QSettings>

#include <csignal>

#include <gtest/gtest.h>

namespace {

struct WayToEnd {
    const char* label;
    int signal; // 0: the X server lets go of the program's connection
};

QImage picture() {
    QImage image(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 + x / 2, 90 + y / 3, 160));
    return image;
}

CommentRecord note() {
    CommentRecord r;
    r.Text = QStringLiteral("Total is wrong");
    r.TipX = 30;
    r.TipY = 40;
    r.BoxLeft = 90;
    r.BoxTop = 60;
    r.BoxWidth = 150;
    r.BoxHeight = 50;
    return r;
}

class WaysToEnd : public AccessibleProgramTest, public testing::WithParamInterface<WayToEnd> {
protected:
    QString recoveryFolder() const { return program.tempFolder() + QStringLiteral("/recovery"); }
    int keptTabs() const {
        return int(QDir(recoveryFolder()).entryList({QStringLiteral("*.pvr")}, QDir::Files).size());
    }
    QString document(const QString& name, const QList<CommentRecord>& comments) const {
        const QString path = home.filePath(name);
        EXPECT_EQ(ImageFiles::saveImageFile(path, {picture(), QImage(), comments}, 95),
                  ImageFiles::SaveResult::Ok);
        return path;
    }
    void end() {
        if (GetParam().signal != 0) {
            program.sendSignal(GetParam().signal);
            return;
        }
        // What the program sees when the server goes: its connection closes.
        const QString ids = ProgramUnderTest::xdotool(
            {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Pictavo v")});
        const QString id = ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
        ASSERT_FALSE(id.isEmpty());
        ProgramUnderTest::run(QStringLiteral("xkill"), {QStringLiteral("-id"), id});
    }
};

// After each way to end, the next start offers exactly the tab that was
// not saved, with its comment and new name; the setting changed before the
// end is in the file; and no lock is left to stop the next start.
TEST_P(WaysToEnd, TheNextStartOffersTheUnsavedTabAndKeepsTheSetting) {
    const QString docs = home.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    {
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("PVFolder"), QString(docs + QLatin1Char('/')));
        // Off here, so that the click below turns it on.
        config.setValue(QStringLiteral("StartMinimized"), 0);
    }
    const QString invoice = document(QStringLiteral("invoice.pv"), {note()});
    const QString untouched = document(QStringLiteral("untouched.pv"), {});
    ASSERT_TRUE(program.start({invoice, untouched}));
    ASSERT_TRUE(program.waitForMainWindow(true));

    // The invoice's tab gets a name of its own: it is no longer the file.
    ASSERT_TRUE(ui.click({QStringLiteral("invoice"), QStringLiteral("page tab")}, 2));
    ASSERT_TRUE(ui.type(
        {QStringLiteral("Enter new name"), QStringLiteral("text"), QStringLiteral("Rename")},
        QStringLiteral("invoice-checked")));
    ASSERT_TRUE(ui.key(QStringLiteral("Return")));
    ASSERT_TRUE(ui.waitFor({QStringLiteral("invoice-checked"), QStringLiteral("page tab")}));

    // A setting changed in the preferences.
    const QString dialog = QStringLiteral("Properties");
    ASSERT_TRUE(ui.click({QStringLiteral("File"), QStringLiteral("menu item")}));
    ASSERT_TRUE(ui.click({QStringLiteral("Properties"), QStringLiteral("menu item")}));
    ASSERT_TRUE(ui.click({QStringLiteral("Start minimized"), QStringLiteral("check box"), dialog}));
    ASSERT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button"), dialog}));
    ASSERT_TRUE(ui.waitForWindow(dialog, false));
    ASSERT_TRUE(waitUntil(
        [&] {
            QSettings config(program.configFile(), QSettings::IniFormat);
            return config.value(QStringLiteral("StartMinimized")).toInt() == 1;
        },
        QStringLiteral("the setting in the file while the program runs")));
    ASSERT_TRUE(waitUntil([&] { return keptTabs() == 1; },
                          QStringLiteral("the renamed tab kept, and only it")));

    end();
    ASSERT_TRUE(program.waitForExit());
    if (GetParam().signal != 0 && GetParam().signal != SIGKILL) {
        EXPECT_EQ(program.exitCode(), 0) << "a clean end";
        for (const char* left : {"runtime/pictavo.lock", "runtime/pictavo.socket"})
            EXPECT_FALSE(QFile::exists(home.filePath(QLatin1String(left)))) << left;
    }

    // The next start: it runs (no stale lock) and offers the tab.
    ASSERT_TRUE(program.start());
    const AccessibleUi::Control yes{QStringLiteral("Yes"), QStringLiteral("push button")};
    ASSERT_TRUE(ui.waitFor(yes)) << ui.dump().toStdString();
    ASSERT_TRUE(ui.click(yes));
    ASSERT_TRUE(ui.waitFor({QStringLiteral("invoice-checked"), QStringLiteral("page tab")}));
    EXPECT_FALSE(ui.find({QStringLiteral("untouched"), QStringLiteral("page tab")}))
        << "a saved tab is not offered";
    QSettings config(program.configFile(), QSettings::IniFormat);
    EXPECT_EQ(config.value(QStringLiteral("StartMinimized")).toInt(), 1);

    // Kept at shutdown, it is the invoice with its comment under the new name.
    ASSERT_TRUE(program.trayMenu(QStringLiteral("s")));
    ASSERT_TRUE(ui.click(yes)) << "Save changes?";
    ASSERT_TRUE(program.waitForExit());
    const auto saved = ImageFiles::loadImageFile(docs + QStringLiteral("/invoice-checked.pv"));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->comments.size(), 1);
    const CommentRecord& kept = saved->comments.first();
    EXPECT_EQ(kept.Text, note().Text);
    EXPECT_EQ(QRect(kept.BoxLeft, kept.BoxTop, kept.BoxWidth, kept.BoxHeight),
              QRect(note().BoxLeft, note().BoxTop, note().BoxWidth, note().BoxHeight));
    EXPECT_EQ(QPoint(kept.TipX, kept.TipY), QPoint(note().TipX, note().TipY));
    EXPECT_EQ(saved->image.size(), picture().size());
    EXPECT_EQ(keptTabs(), 0) << "a clean end leaves nothing to recover";
}

INSTANTIATE_TEST_SUITE_P(Endings, WaysToEnd,
                         testing::Values(WayToEnd{"Terminated", SIGTERM},
                                         WayToEnd{"HungUp", SIGHUP},
                                         WayToEnd{"Interrupted", SIGINT},
                                         WayToEnd{"Killed", SIGKILL}, WayToEnd{"XServerGone", 0}),
                         [](const testing::TestParamInfo<WayToEnd>& info) {
                             return info.param.label;
                         });

} // namespace
