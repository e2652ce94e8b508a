// Sending 10 tabs of 3840x2160 as one Zip through the real main window
// (offscreen), from the command until the message is handed on, and the
// longest pause of the window's event loop meanwhile.  Then the same work
// done by the tools: 10 x cjpeg -quality 80 and zip -6.
//   send_bench [rounds] [format: 1 Zip (default), 0 JPEG files alone]

#include "BenchPrompter.h"
#include "app/ImageTabs.h"
#include "app/MainWindow.h"
#include "app/SendCommands.h"
#include "document/ImageFiles.h"
#include "mail/ComposeFields.h"
#include "platform/DesktopShell.h"
#include "platform/FakeMailClient.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Reports every URL as opened without opening anything.
class NoShell final : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

// Fixed compose fields: one To address and a subject, with no CC, BCC, body lines or attachment
// text.
struct Compose final : ComposeFields {
    QString toText() const override { return QStringLiteral("bench@example.org"); }
    QString ccText() const override { return {}; }
    QString bccText() const override { return {}; }
    MailAddressList recipients() const override { return {{{}, toText()}}; }
    MailAddressList ccList() const override { return {}; }
    MailAddressList bccList() const override { return {}; }
    QString subject() const override { return QStringLiteral("Bench"); }
    void setSubject(const QString&) override {}
    QStringList bodyMemoLines() const override { return {}; }
    QString attachmentListText() const override { return {}; }
    bool resolveRecipients() override { return false; }
};

// A screen-like frame: flat areas, text-like stripes and a gradient.
QImage frame(int seed) {
    // Text-like marks fall in one band of 18 rows out of every 54, and there on 5 of every 23
    // pixels. For example, at x 0, y 0 with seed 0 the sum is 0, which is below 5, so that pixel
    // is dark. Elsewhere red falls by one every 32 columns in cycles of 40, green by one every 64
    // rows in cycles of 30, and blue is 235 plus seed mod 20.
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool text = (y / 18) % 3 == 0 && ((x * 7 + y * 3 + seed) % 23) < 5;
            row[x] = text ? qRgb(30, 30, 30)
                          : qRgb(230 - (x >> 5) % 40, 232 - (y >> 6) % 30, 235 + seed % 20);
        }
    }
    return image;
}

// The elapsed time covers starting the shell and each tool, and waitForFinished(-1) waits without
// a time limit. The old tools.zip is removed first because zip would otherwise add to the existing
// archive.
double runTools(const QString& folder) {
    QElapsedTimer clock;
    clock.start();
    QProcess sh;
    sh.setWorkingDirectory(folder);
    sh.start(QStringLiteral("sh"),
             {QStringLiteral("-c"),
              QStringLiteral("rm -f tools.zip; for f in *.ppm; do cjpeg -quality 80 -outfile "
                             "\"${f%.ppm}.jpg\" \"$f\"; done; zip -6 -q tools.zip *.jpg")});
    sh.waitForFinished(-1);
    return clock.elapsed();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Three rounds unless told; a non-numeric argument gives 0 rounds, and the median is then
    // skipped.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    QTemporaryDir temp;
    const QString tempFolder = temp.filePath(QStringLiteral("tmp")) + QLatin1Char('/');
    QDir().mkpath(tempFolder);

    BenchPrompter prompter(Prompter::Answer::Yes, true);
    Preferences prefs;
    // The second argument is cast straight to ArchiveFormat: 1 for Zip, 0 for JPEG files alone.
    prefs.Format = argc > 2 ? ArchiveFormat(std::atoi(argv[2])) : ArchiveFormat::Zip;
    NoShell shell;
    FakeMailClient client;
    Compose compose;
    MainWindow::Services services{prompter, prefs, shell, HelpLinks{}, {}, tempFolder};
    services.mailClient = &client;
    MainWindow main(services);
    main.resize(1200, 800);
    main.show();
    main.sending().setCompose(&compose);

    // Each frame is opened as a tab from a capture document and also saved as PPM, so the send and
    // the tools start from the same pixels.
    for (int i = 0; i < 10; ++i) {
        const QImage picture = frame(i);
        const QString doc = temp.filePath(QStringLiteral("screen%1.pvt").arg(i + 1));
        QFile file(doc);
        file.open(QIODevice::WriteOnly);
        file.write(ImageFiles::captureDocument(picture));
        file.close();
        main.tabs().addImageTab(doc);
        // The PPM format is chosen from the file suffix; runTools converts these files.
        picture.save(temp.filePath(QStringLiteral("screen%1.ppm").arg(i + 1)));
    }

    // The event loop's pauses: a 2 ms timer notes the longest gap between ticks.
    QElapsedTimer gapClock;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, gapClock.restart()); });

    double bestOurs = 1e9, bestTools = 1e9;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // The longest gap is reset each round, so each printed gap belongs to its own round only.
        longestGap = 0;
        QElapsedTimer clock;
        gapClock.start();
        ticker.start();
        clock.start();
        // The send starts from inside the event loop that the wait below drives. The gap clock is
        // restarted just before it, so any blocking inside send shows up as the next tick's gap.
        QTimer::singleShot(0, &main, [&] {
            gapClock.restart();
            main.sending().send(1);
        });
        // Round n is done once the fake client holds n + 1 sent messages, so each send has to hand
        // on exactly one message.
        while (client.sent().size() <= round)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ours = clock.elapsed();
        ticker.stop();
        // The ticker is stopped first and the tools run outside the send's timing, right after it,
        // so both halves of a round see about the same machine speed.
        const double tools = runTools(temp.path());
        bestOurs = std::min(bestOurs, ours);
        bestTools = std::min(bestTools, tools);
        // The ratio is stored per round; the best send and the best tools times above are each
        // taken from whichever rounds they came from.
        ratios.push_back(ours / tools);
        std::printf("round %d: send %.0f ms, tools %.0f ms, ratio %.2f, longest event-loop "
                    "gap %lld ms\n",
                    round + 1, ours, tools, ours / tools, longestGap);
    }
    std::printf("best: send %.0f ms, tools %.0f ms, ratio %.2f\n", bestOurs, bestTools,
                bestOurs / bestTools);
    // Each round is a pair run back to back: the median of the pairs'
    // ratios holds while the machine's speed drifts.
    std::sort(ratios.begin(), ratios.end());
    // The index size / 2 takes the upper middle value when the count is even, for example the
    // third of four.
    if (!ratios.empty())
        std::printf("ratio per round: median %.2f (%.2f-%.2f) over %zu rounds\n",
                    ratios[ratios.size() / 2], ratios.front(), ratios.back(), ratios.size());
    return 0;
}
