// Timing of the comment painting on a 3840 x 2160 picture with 50 comments:
// the whole redraw, a crop and its undo, and one mouse step of dragging a
// box, dragging an arrow tip and pulling a rubber band, against a plain copy
// of one frame (and, for the crop, a QImage copy of the part it keeps).
// The same picture with 200 marks of every kind under the comments as well:
// one step of dragging a mark, and of dragging a box over them.
//
//   comments_bench [benchmark options]
//   comments_bench --write-png FILE    the picture with its comments
//
// After the table it prints each step as a multiple of the frame copy, in
// real and in CPU time (the median over the repetitions when there are
// several; CPU time is the steadier figure on a busy machine).  A drag step should
// stay within a few frame copies: the view asks for one on every mouse move.

#include "document/AnnotatedImage.h"
#include "document/CommentLook.h"
#include "document/DrawingInteraction.h"
#include "document/MarkShape.h"
#include "document/RecoveryStore.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Width = 3840;
constexpr int Height = 2160;
constexpr int CommentCount = 50;
const QString Font = QStringLiteral("DejaVu Sans");

// Not a flat colour: a gradient with fine stripes under a grid of light
// "windows" with coloured title bars and lines of "text", so the copies move
// real data.
const QImage& picture() {
    static const QImage image = [] {
        QImage image(Width, Height, QImage::Format_RGB32);
        for (int y = 0; y < Height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < Width; ++x)
                row[x] = qRgb((x * 255 / Width) ^ (y & 7), (y * 255 / Height) ^ (x & 3),
                              (x + y) % 200 + 30);
        }
        QPainter p(&image);
        for (int i = 0; i < 24; ++i) {
            const QRect window(60 + (i % 6) * 630, 60 + (i / 6) * 520, 560, 460);
            p.fillRect(window, QColor(0xF8, 0xF8, 0xF8));
            p.fillRect(window.x(), window.y(), window.width(), 32,
                       QColor::fromHsv(i * 15, 150, 200));
            p.setPen(QColor(0x30, 0x30, 0x30));
            for (int line = 0; line < 16; ++line)
                p.drawLine(window.x() + 20, window.y() + 60 + line * 24,
                           window.x() + 60 + (line * 97 + i * 31) % 480,
                           window.y() + 60 + line * 24);
        }
        return image;
    }();
    return image;
}

// A fixed pseudo-random sequence, so every run lays the comments out alike.
struct Sequence {
    quint32 state = 12345;
    int next(int low, int high) {
        state = state * 1103515245u + 12345u;
        return low + int((state >> 8) % quint32(high - low + 1));
    }
};

const QString Bodies[] = {
    QStringLiteral("The total does not match the summary sheet.\r\nCheck row 14 against March."),
    QStringLiteral("Button label is cut off at 125 % scaling.\r\nSee also the About dialog."),
    QStringLiteral(
        "Wrong colour for the warning state.\r\nShould be the orange from the style guide."),
    QStringLiteral("Typo: \"recieved\"\r\nAlso in the mail template."),
};

// 50 comments on a grid with some jitter: 38 masters with 220 x 120 boxes
// and two lines of body text, and 12 comments linked to the master two
// places before them.  Tips lie up to a few hundred pixels from the box.
QList<CommentRecord> records() {
    Sequence random;
    QList<CommentRecord> list;
    int masters = 0;
    for (int i = 0; i < CommentCount; ++i) {
        CommentRecord r;
        r.PenWidth = 2;
        r.FontName = Font;
        r.FontSize = 10;
        r.TitleFontName = Font;
        r.TitleFontSize = 9;
        r.TimeStamp = QStringLiteral("14/03/2024 10:%1:07").arg(i, 2, 10, QLatin1Char('0'));
        r.BoxWidth = 220;
        r.BoxHeight = 120;
        if (i % 4 == 3) {
            r.LinkedTo = i - 2;
            r.Text = Comment::linkText(r.LinkedTo);
            const CommentRecord& master = list[r.LinkedTo];
            r.BoxLeft = master.BoxLeft;
            r.BoxTop = master.BoxTop;
        } else {
            r.Text = Bodies[masters % 4];
            r.BoxLeft = 80 + (masters % 8) * 470 + random.next(-60, 60);
            r.BoxTop = 80 + (masters / 8) * 420 + random.next(-60, 60);
            ++masters;
        }
        r.TipX = std::clamp(r.BoxLeft + random.next(-400, 400), 10, Width - 10);
        r.TipY = std::clamp(r.BoxTop + random.next(-300, 300), 10, Height - 10);
        list.append(r);
    }
    return list;
}

std::unique_ptr<AnnotatedImage> makeTab() {
    auto tab = std::make_unique<AnnotatedImage>();
    tab->setPictures(picture());
    CommentLook look;
    look.fontName = look.titleFontName = Font;
    look.penWidth = 2;
    tab->setDrawingDefaults(look);
    tab->loadComments(records());
    tab->redrawComments();
    return tab;
}

constexpr int MarkCount = 200;

// 200 marks of every kind on a grid with some jitter, each a few hundred
// pixels across, so the dragged one shares its area with its neighbours.
QList<MarkRecord> marks() {
    Sequence random;
    QList<MarkRecord> list;
    for (int i = 0; i < MarkCount; ++i) {
        MarkRecord m;
        m.Kind = i % MarkRecord::KindCount;
        m.X1 = 40 + (i % 20) * 188 + random.next(-30, 30);
        m.Y1 = 40 + (i / 20) * 210 + random.next(-30, 30);
        m.X2 = m.X1 + random.next(60, 300);
        m.Y2 = m.Y1 + random.next(-120, 120);
        m.Width = 3;
        if (m.Kind == MarkRecord::Highlighter) {
            m.Width = 16;
            m.Opacity = 40;
            for (int x = m.X1; x < m.X2; x += 6)
                m.Points.append(QPoint(x, m.Y1 + (x - m.X1) * (m.Y2 - m.Y1) / (m.X2 - m.X1)));
        }
        if (m.Kind == MarkRecord::TextLabel)
            m.Text = QStringLiteral("Label %1").arg(i);
        list.append(m);
    }
    return list;
}

std::unique_ptr<AnnotatedImage> makeMarkedTab() {
    auto tab = makeTab();
    tab->setMarks(marks());
    return tab;
}

// The mark the mark drags move: an arrow in the middle of the picture.
constexpr int DraggedMark = 88;

// The master with a linked comment that the box drags move.
constexpr int DraggedBox = 1;

void BM_FrameCopy(benchmark::State& state) {
    const size_t bytes = size_t(Width) * Height * 4;
    std::vector<unsigned char> from(bytes), to(bytes);
    const QImage& source = picture();
    std::memcpy(from.data(), source.constBits(), bytes);
    std::memset(to.data(), 0, bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes));
}

// A crop of most of the picture, cutting through some boxes, and the
// plain copy of a part that size it is weighed against.
const QRect CropRect(200, 150, 3200, 1800);

void BM_CropFrameCopy(benchmark::State& state) {
    const QImage& source = picture();
    for (auto _ : state)
        benchmark::DoNotOptimize(source.copy(CropRect));
}

// Each crop starts from the uncropped tab; going back is not timed.
void BM_Crop(benchmark::State& state) {
    const auto tab = makeTab();
    for (auto _ : state) {
        state.PauseTiming();
        tab->undoCrop();
        state.ResumeTiming();
        tab->crop(CropRect);
    }
}

void BM_UndoCrop(benchmark::State& state) {
    const auto tab = makeTab();
    for (auto _ : state) {
        state.PauseTiming();
        tab->crop(CropRect);
        state.ResumeTiming();
        tab->undoCrop();
    }
}

void BM_RedrawComments(benchmark::State& state) {
    const auto tab = makeTab();
    for (auto _ : state)
        tab->redrawComments();
}

void BM_BoxDragStep(benchmark::State& state) {
    const auto tab = makeTab();
    int step = 1;
    QRect changed;
    for (auto _ : state) {
        changed = moveBoxStep(*tab, DraggedBox, QPoint(step, step));
        step = -step;
    }
    state.counters["changed_MPix"] = double(changed.width()) * changed.height() / 1e6;
}

// The same drag while the recovery store writes the tab over and over on its
// worker (a 4K picture takes far longer to write than a drag step): the
// step pays only for handing over the content, never for the write.  Run
// beside BM_BoxDragStep; the two should match.
void BM_BoxDragStepWhileKept(benchmark::State& state) {
    const auto tab = makeTab();
    QTemporaryDir folder;
    RecoveryStore store(folder.filePath(QStringLiteral("recovery")));
    int step = 1;
    int handedOver = 0;
    for (auto _ : state) {
        moveBoxStep(*tab, DraggedBox, QPoint(step, step));
        step = -step;
        // As often as the program would at most: once per resting pause,
        // here every 32 steps, so a write is always under way.
        if (++handedOver % 32 == 0)
            store.keep(1, {QStringLiteral("screen01"), QString(), tab->workImage(),
                           tab->commentRecords()});
    }
    // After the timed loop: the writes still under way are not counted.
    store.waitForWrites();
}

// One mouse step of dragging a mark: it moves a pixel and back, as the
// mark tools move it.
void BM_MarkDragStep(benchmark::State& state) {
    const auto tab = makeMarkedTab();
    int step = 1;
    for (auto _ : state) {
        tab->setMark(DraggedMark, MarkShape::moved(tab->mark(DraggedMark), QPoint(step, step)));
        step = -step;
    }
    const QRect area = MarkShape::bounds(tab->mark(DraggedMark));
    state.counters["mark_MPix"] = double(area.width()) * area.height() / 1e6;
}

void BM_BoxDragStepOverMarks(benchmark::State& state) {
    const auto tab = makeMarkedTab();
    int step = 1;
    for (auto _ : state) {
        moveBoxStep(*tab, DraggedBox, QPoint(step, step));
        step = -step;
    }
}

// Presses the left button at `point` and checks the press started what it
// should; the benchmark is skipped if it did not.
bool press(benchmark::State& state, DrawingInteraction& mouse, AnnotatedImage& tab, QPoint point,
           bool (DrawingInteraction::*started)() const, int index) {
    mouse.press(tab, point, Qt::LeftButton);
    if ((mouse.*started)() && (index < 0 || mouse.selectedIndex() == index))
        return true;
    state.SkipWithError("the press did not start the drag");
    return false;
}

// Moves the pointer one pixel away from `point` and back, one move per
// iteration, so what is dragged stays where it is on average.
void wiggle(benchmark::State& state, DrawingInteraction& mouse, AnnotatedImage& tab, QPoint point) {
    bool away = true;
    for (auto _ : state) {
        mouse.move(tab, away ? point + QPoint(1, 1) : point);
        away = !away;
    }
}

void BM_BoxDragStepInteraction(benchmark::State& state) {
    const auto tab = makeTab();
    const Comment& box = tab->comment(DraggedBox);
    const QPoint header(box.BoxLeft + box.BoxWidth / 2, box.BoxTop + 4);
    DrawingInteraction mouse;
    if (press(state, mouse, *tab, header, &DrawingInteraction::draggingBox, DraggedBox))
        wiggle(state, mouse, *tab, header);
}

void BM_TipDragStep(benchmark::State& state) {
    const auto tab = makeTab();
    // The first comment whose arrowhead is not covered by another comment.
    DrawingInteraction mouse;
    for (int i = 0; i < tab->count(); ++i) {
        const Comment& c = tab->comment(i);
        const QPoint inside = (QPoint(c.TipX, c.TipY) + c.arrowPoint1() + c.arrowPoint2()) / 3;
        const AnnotatedImage::Hit found = tab->hitTest(inside, -1);
        if (found.kind != AnnotatedImage::HitArrow || found.index != i)
            continue;
        if (press(state, mouse, *tab, inside, &DrawingInteraction::draggingTip, i))
            wiggle(state, mouse, *tab, inside);
        return;
    }
    state.SkipWithError("no arrowhead to grab");
}

void BM_RubberBandStep(benchmark::State& state) {
    const auto tab = makeTab();
    // A band of 300 by 200 pixels from the first free spot.
    for (int y = 200; y < Height - 400; y += 37) {
        for (int x = 200; x < Width - 400; x += 41) {
            const QPoint start(x, y);
            if (tab->hitTest(start, -1).kind != AnnotatedImage::HitNothing)
                continue;
            DrawingInteraction mouse;
            if (!press(state, mouse, *tab, start, &DrawingInteraction::bandActive, -1))
                return;
            const QPoint end = start + QPoint(300, 200);
            mouse.move(*tab, end);
            if (!mouse.bandShown()) {
                state.SkipWithError("the band did not show");
                return;
            }
            wiggle(state, mouse, *tab, end);
            return;
        }
    }
    state.SkipWithError("no free spot for a band");
}

// The parts of a box-drag step, each over all 50 comments, to see where its
// time goes: opening the canvas (painter and font), restoring what the
// comments cover, the shadows, the lines with their arrowheads, the boxes,
// and within the boxes the breaking of the body texts into lines.  Painting
// again over a painted display gives the same pixels, so the canvas stays
// open across iterations.
void BM_PartCanvas(benchmark::State& state) {
    const auto tab = makeTab();
    for (auto _ : state)
        tab->displayCanvas().reset();
}

void BM_PartRestore(benchmark::State& state) {
    const auto tab = makeTab();
    const auto canvas = tab->displayCanvas();
    qint64 pixels = 0;
    for (const auto& c : tab->comments())
        pixels += qint64((c->repaintRect() & tab->workImage().rect()).width()) *
                  (c->repaintRect() & tab->workImage().rect()).height();
    for (auto _ : state)
        for (const auto& c : tab->comments())
            tab->restoreArea(*canvas, c->repaintRect());
    state.counters["restored_MPix"] = double(pixels) / 1e6;
}

void BM_PartShadows(benchmark::State& state) {
    const auto tab = makeTab();
    const auto canvas = tab->displayCanvas();
    for (auto _ : state)
        for (const auto& c : tab->comments())
            c->drawShadow(*canvas, tab->workImage());
}

void BM_PartLinks(benchmark::State& state) {
    const auto tab = makeTab();
    const auto canvas = tab->displayCanvas();
    for (auto _ : state)
        for (const auto& c : tab->comments())
            c->drawLink(*canvas);
}

void BM_PartBoxes(benchmark::State& state) {
    const auto tab = makeTab();
    const auto canvas = tab->displayCanvas();
    for (auto _ : state)
        for (const auto& c : tab->comments())
            c->drawComment(*canvas, *tab);
}

void BM_PartBodyLayout(benchmark::State& state) {
    const auto tab = makeTab();
    const QFontMetrics metrics(Canvas::fontFor(Font, 10));
    qint64 measured = 0;
    const auto width = [&](const QString& text) {
        ++measured;
        return metrics.horizontalAdvance(text);
    };
    for (auto _ : state) {
        for (const auto& c : tab->comments()) {
            if (!c->isMaster())
                continue;
            const int top = c->BoxTop + Canvas::lineHeight(c->TitleFontName, c->TitleFontSize);
            benchmark::DoNotOptimize(CommentText::layout(CommentText::bodyLines(c->Text), width,
                                                         metrics.height(), top, c->BoxWidth,
                                                         c->BoxTop, c->BoxHeight, true));
        }
    }
    state.counters["measures"] =
        benchmark::Counter(double(measured), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawComments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CropFrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoCrop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxDragStepWhileKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxDragStepInteraction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TipDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RubberBandStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxDragStepOverMarks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartRestore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartLinks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartBodyLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console table, and the real and CPU time per step of each benchmark
// kept for the comparison with the frame copy.  With
// --benchmark_report_aggregates_only only the medians arrive, and are used.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the default reporter does.
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            Times& times = timesOf(run.run_name.function_name);
            if (run.run_type == Run::RT_Iteration) {
                times.real.push_back(run.GetAdjustedRealTime());
                times.cpu.push_back(run.GetAdjustedCPUTime());
            } else if (run.aggregate_name == "median") {
                times.medianReal = run.GetAdjustedRealTime();
                times.medianCpu = run.GetAdjustedCPUTime();
            }
        }
    }

    void printRatios() const {
        const Times* copy = find("BM_FrameCopy");
        if (!copy || copy->median(true) <= 0 || copy->median(false) <= 0)
            return;
        std::printf("\nMultiples of one frame copy (real %.3f ms, CPU %.3f ms):\n",
                    copy->median(true), copy->median(false));
        for (const Times& times : m_times)
            if (&times != copy)
                std::printf("  %-26s real %8.3f ms %6.2fx   CPU %8.3f ms %6.2fx\n",
                            times.name.c_str(), times.median(true),
                            times.median(true) / copy->median(true), times.median(false),
                            times.median(false) / copy->median(false));
    }

private:
    struct Times {
        std::string name;
        std::vector<double> real, cpu;
        double medianReal = 0, medianCpu = 0;

        double median(bool realTime) const {
            std::vector<double> sorted = realTime ? real : cpu;
            if (sorted.empty())
                return realTime ? medianReal : medianCpu;
            std::sort(sorted.begin(), sorted.end());
            const size_t n = sorted.size();
            return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        }
    };

    const Times* find(const std::string& name) const {
        for (const Times& times : m_times)
            if (times.name == name)
                return &times;
        return nullptr;
    }

    Times& timesOf(const std::string& name) {
        if (const Times* known = find(name))
            return const_cast<Times&>(*known);
        m_times.push_back({name, {}, {}});
        return m_times.back();
    }

    std::vector<Times> m_times; // in the order the benchmarks ran
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--write-png") == 0)
        return makeTab()->displayImage().save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;

    // Made before the clock starts, so no benchmark pays for it.
    picture();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
