/*
 * Fixture for tests that draw on a picture in the real main window. `SetUp` builds and shows the
 * window with fixed fonts. `openPicture` writes a generated capture document and opens it as the
 * current tab, and the input helpers then send mouse events straight to that tab's view. Each
 * helper reaches the view through the current tab, so `openPicture` must run before any of them.
 */
#pragma once

// The main window shown offscreen with one picture open, and a hand that
// presses, drags and releases on the picture.

#include "app/CommentEditing.h"
#include "app/ImageTabs.h"
#include "app/MainWindow.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "TestComments.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Accepts every URL and does nothing with it, so the window's link commands stay inside the test.
class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

// A picture with some detail, so restored areas and shadows show.
inline QImage pattern(int w, int h) {
    // Each channel follows a different period (x mod 100, y mod 120, (x+y) mod 200), so
    // neighbouring pixels differ. For example, pixel (0,0) is (120, 90, 0) and pixel (1,1) is
    // (121, 91, 2).
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(120 + x % 100, 90 + y % 120, (x + y) % 200));
    return image;
}

class MainWindowFixture : public ::testing::Test {
protected:
    QTemporaryDir temp;
    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    // Built in `SetUp` and not in the constructor, so that it is made after the preferences have
    // been adjusted.
    std::unique_ptr<MainWindow> main;

    void SetUp() override {
        // Fixed fonts and sizes are set before the window is built, so text, and the layout that
        // depends on it, is the same on every machine.
        prefs.look.fontName = prefs.look.titleFontName = TestFont;
        prefs.look.fontSize = prefs.look.titleFontSize = 9;
        main = std::make_unique<MainWindow>(MainWindow::Services{
            prompter, prefs, shell, HelpLinks{}, {}, temp.path() + QLatin1Char('/')});
        // The window is shown at a fixed size so that view coordinates such as (100, 100) fall
        // inside a 640x480 picture.
        main->resize(1000, 800);
        main->show();
    }

    ImageTab& openPicture(int w = 640, int h = 480) {
        const QString path = temp.filePath(QStringLiteral("screen01.pvt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImageFiles::captureDocument(pattern(w, h)));
        file.close();
        // Lists the file among the run's own files, which marks it as belonging to the run.
        main->files().RunFiles << path;
        EXPECT_TRUE(main->tabs().addImageTab(path));
        return *main->tabs().currentTab();
    }

    ImageView* view() const { return main->tabs().currentTab()->view(); }
    CommentEditing& editing() const { return main->editing(); }

    // Sends the event synchronously to the view, with a global position mapped from the view
    // point, bypassing the window system.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(pos), view()->mapToGlobal(QPointF(pos)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &event);
    }
    // Press, a few moves with the button held, release: what a hand does.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        // A drag from (100,100) to (200,160) moves through (125,115), (150,130), (175,145) and
        // (200,160) before the release.
        send(QEvent::MouseButtonPress, from, button, button);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, button);
        send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }
    // A click is a drag of length zero: a press, four moves on the same spot, then a release.
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) { drag(at, at, button); }
    // A new master comment with a text typed into the editor.
    Comment& annotate(QPoint tip, QPoint corner, const QString& text = {}) {
        // With no tool chosen, a drag from the tip to the corner is expected to add a comment,
        // which becomes the tab's last one.
        drag(tip, corner);
        ImageTab& tab = *main->tabs().currentTab();
        Comment& made = tab.comment(tab.count() - 1);
        if (!text.isEmpty())
            control<QPlainTextEdit>(*main, "CommentMemo")->setPlainText(text);
        // Closes the editor so that the typed text belongs to the comment before the caller uses
        // it.
        editing().endCommentEdit();
        return made;
    }
};
