// Undo and redo on a 3840 x 2160 tab with 50 comments, against a plain copy
// of one frame, and what a history of 100 steps keeps.
//
//   history_bench [benchmark options]
//
// Each undo/redo benchmark takes a step back and does it again per
// iteration: two steps, so half its time is one step.  After the table the
// memory of the history is printed: the pixels it holds beyond the tab's
// own pictures, and the comment records of its steps.

#include "document/AnnotatedImage.h"
#include "document/CommentLook.h"
#include "document/DrawingInteraction.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int Width = 3840;
constexpr int Height = 2160;
constexpr int CommentCount = 50;

QImage picture() {
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            row[x] =
                qRgb((x * 255 / Width) ^ (y & 7), (y * 255 / Height) ^ (x & 3), (x + y) % 200 + 30);
    }
    return image;
}

// Ten columns of five comments with a few lines of text each; every fifth
// one is linked to the master above it.
std::unique_ptr<AnnotatedImage> tab() {
    auto made = std::make_unique<AnnotatedImage>();
    QList<CommentRecord> records;
    for (int i = 0; i < CommentCount; ++i) {
        CommentRecord r;
        r.FontName = r.TitleFontName = QStringLiteral("DejaVu Sans");
        r.PenWidth = 2;
        r.BoxLeft = 80 + (i % 10) * 370;
        r.BoxTop = 80 + (i / 10) * 420;
        r.TipX = r.BoxLeft + 150;
        r.TipY = r.BoxTop + 300;
        r.BoxWidth = 260;
        r.BoxHeight = 140;
        r.Text = QStringLiteral("Comment %1\r\nThe total in this column does not match the "
                                "report of March; check the rounding.")
                     .arg(i + 1);
        if (i % 5 == 4) {
            r.LinkedTo = i - 1;
            r.Text = Comment::linkText(i - 1);
            r.BoxLeft = records[i - 1].BoxLeft;
            r.BoxTop = records[i - 1].BoxTop;
        }
        records.append(r);
    }
    made->loadPicture(picture(), records);
    return made;
}

void BM_FrameCopy(benchmark::State& state) {
    const QImage source = picture();
    QImage target(source.size(), source.format());
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        benchmark::DoNotOptimize(target.bits());
    }
}

void BM_RedrawComments(benchmark::State& state) {
    auto t = tab();
    for (auto _ : state)
        t->redrawComments();
}

// One step made once, then taken back and done again per iteration.
template <typename Change> void undoRedo(benchmark::State& state, Change change) {
    auto t = tab();
    t->history().record(QStringLiteral("step"), [&] { change(*t); });
    for (auto _ : state) {
        t->history().undo();
        t->history().redo();
    }
}

void BM_UndoRedoMoveComment(benchmark::State& state) {
    undoRedo(state, [](AnnotatedImage& t) { moveBoxStep(t, 12, QPoint(90, 40)); });
}

void BM_UndoRedoEditText(benchmark::State& state) {
    undoRedo(state, [](AnnotatedImage& t) {
        t.comment(20).Text = QStringLiteral("Typed anew");
        t.redrawComments();
    });
}

void BM_UndoRedoDeleteFirst(benchmark::State& state) {
    // Every later comment is renumbered: the worst case of a comment step.
    undoRedo(state, [](AnnotatedImage& t) { t.deleteComment(0); });
}

void BM_UndoRedoClear(benchmark::State& state) {
    CommentLook look;
    undoRedo(state, [&look](AnnotatedImage& t) { t.clearComments(look); });
}

void BM_UndoRedoCrop(benchmark::State& state) {
    undoRedo(state, [](AnnotatedImage& t) { t.crop(QRect(400, 300, 2400, 1400)); });
}

void BM_UndoRedoRedact(benchmark::State& state) {
    undoRedo(state, [](AnnotatedImage& t) { t.redact(QRect(1000, 500, 600, 200)); });
}

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawComments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoMoveComment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoEditText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoDeleteFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoClear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoCrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoRedact)->Unit(benchmark::kMillisecond);

// 100 steps: 98 comment moves, a crop and a redaction.
void printHistoryMemory() {
    auto t = tab();
    for (int i = 0; i < 98; ++i)
        t->history().record(QStringLiteral("Move Comment"),
                            [&] { moveBoxStep(*t, i % CommentCount, QPoint(i % 2 ? 7 : -7, 3)); });
    const qint64 commentSteps = t->history().pictureBytes();
    t->history().record(QStringLiteral("Crop"), [&] { t->crop(QRect(0, 0, 3000, 2000)); });
    t->history().record(QStringLiteral("Redact"), [&] { t->redact(QRect(100, 100, 400, 100)); });
    qint64 recordBytes = 0;
    for (const CommentRecord& r : t->commentRecords())
        recordBytes +=
            qint64(sizeof r) +
            (r.Text.size() + r.FontName.size() + r.TitleFontName.size() + r.TimeStamp.size()) * 2;
    const double frame = double(Width) * Height * 4;
    std::printf("\nhistory of %d steps on a %dx%d tab with %d comments:\n",
                t->history().stack().count(), Width, Height, CommentCount);
    std::printf("  pixels held by the 98 comment steps: %lld bytes (%.2f frames)\n",
                static_cast<long long>(commentSteps), double(commentSteps) / frame);
    std::printf("  pixels held by all 100 steps: %lld bytes (%.2f frames)\n",
                static_cast<long long>(t->history().pictureBytes()),
                double(t->history().pictureBytes()) / frame);
    std::printf("  comment records of one state: about %lld bytes, two states a step: "
                "about %.1f MB for 100 steps\n",
                static_cast<long long>(recordBytes), double(recordBytes) * 200 / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // fonts for the comment text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printHistoryMemory();
    return 0;
}
