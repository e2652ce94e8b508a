// Timing of one repaint of the image view's visible part (1200 x 800) on a
// 1920 x 10060 page capture at several zooms, against a plain copy of the
// same 1200 x 800 pixels.  The view paints only what is exposed, so every
// zoom should stay within a few copies, however long the page.
//
//   image_view_bench [benchmark options]

#include "document/ImageView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr QSize Page(1920, 10060);
constexpr QSize Visible(1200, 800);

const QImage& page() {
    static const QImage image = [] {
        QImage image(Page, QImage::Format_RGB32);
        for (int y = 0; y < Page.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < Page.width(); ++x)
                row[x] = qRgb((x * 7) ^ (y & 15), (y * 3) & 255, (x + y) % 200 + 30);
        }
        return image;
    }();
    return image;
}

void copyFrame(benchmark::State& state) {
    QImage target(Visible, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(QPoint(), page(), QRect(QPoint(300, 4000), Visible));
        benchmark::DoNotOptimize(target.constBits());
    }
}

void repaint(benchmark::State& state) {
    const double zoom = double(state.range(0)) / 100;
    QScrollArea box;
    box.resize(Visible + QSize(30, 30));
    auto* view = new ImageView;
    box.setWidget(view);
    view->showImage(&page());
    view->setZoom(zoom);
    box.show();
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum() / 2);
    const QRect shown(-view->pos(), Visible);
    QImage target(Visible, QImage::Format_RGB32);
    for (auto _ : state) {
        view->render(&target, QPoint(), QRegion(shown));
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

BENCHMARK(copyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(repaint)->Arg(5)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(800)->ArgName("zoom%")->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
