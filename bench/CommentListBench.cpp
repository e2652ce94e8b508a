// The comment list of the main window with 50 and with 500 comments over
// ten tabs: laying the whole list out again, and one key typed in a row's
// memo (the comment's text, time stamp and picture follow at once).
//
//   QT_QPA_PLATFORM=offscreen comment_list_bench [benchmark options]
//
// The layout should grow no faster than the comments do (500 within ten
// times 50), and a key should take far less than the time between two keys
// of a fast typist (some 50 ms).

#include "app/CommentList.h"
#include "app/CommentListGroup.h"
#include "app/CommentListRow.h"
#include "app/ImageTabs.h"
#include "app/MainWindow.h"
#include "common/QtPrompter.h"
#include "document/ImageTab.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class NoShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

struct Window {
    QTemporaryDir temp;
    QtPrompter prompter;
    Preferences prefs;
    NoShell shell;
    std::unique_ptr<MainWindow> main;

    explicit Window(int comments) {
        prefs.AutoSizeAdjust = true;
        main = std::make_unique<MainWindow>(
            MainWindow::Services{prompter, prefs, shell, HelpLinks{}, {}, temp.path() + '/'});
        main->resize(1200, 800);
        main->show();
        QImage picture(1280, 1024, QImage::Format_RGB32);
        picture.fill(Qt::lightGray);
        for (int t = 0; t < 10; ++t) {
            const QString path = temp.filePath(QStringLiteral("tab%1.pvt").arg(t));
            main->tabs().addImageTab(path, picture);
            QList<CommentRecord> records;
            for (int i = 0; i < comments / 10; ++i) {
                CommentRecord r;
                r.TipX = 1200;
                r.TipY = 20 + i * 19;
                r.BoxLeft = 20 + (i % 4) * 240;
                r.BoxTop = 20 + (i / 4) * 70;
                r.BoxHeight = 60;
                r.Text = QStringLiteral("comment %1 of tab %2").arg(i).arg(t);
                r.TimeStamp = QStringLiteral("14/12/2026 10:00:00");
                records.append(r);
            }
            main->tabs().at(t)->setPicture(picture, records);
        }
        main->centralWidget()
            ->findChild<QTabWidget*>(QStringLiteral("imagePages"))
            ->setCurrentIndex(0);
    }
};

void redrawTree(benchmark::State& state) {
    Window window(int(state.range(0)));
    for (auto _ : state)
        window.main->commentList().redrawTree();
}
BENCHMARK(redrawTree)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void typeInRow(benchmark::State& state) {
    Window window(int(state.range(0)));
    QPlainTextEdit* memo =
        window.main->commentList().group(4).rows().first()->findChild<QPlainTextEdit*>(
            QStringLiteral("CommentText"));
    for (auto _ : state)
        memo->insertPlainText(QStringLiteral("x"));
}
BENCHMARK(typeInRow)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
