#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>

class CaptureTiming;

// Writes `picture` as the temporary document of a fresh capture (the JPEG
// of quality 99, then no comments) under the next free "screenNN.pvt" name
// in `folder`, numbering from `pageCount` (see captureDocumentName).  The
// path, or empty when nothing could be written; then no file is left
// behind.  `timing`, when given, gets the Encoded and Written marks.
QString writeCaptureDocument(const QImage& picture, const QString& folder, int pageCount,
                             CaptureTiming* timing = nullptr);

// Where the time of one capture goes, from the hot key to the new tab; for
// the capture benchmark, which reads the line report() prints.
class CaptureTiming {
public:
    enum class Phase { Ready, Grabbed, Encoded, Written, TabAdded };
    static constexpr int PhaseCount = 5;

    // Starts the clock.
    CaptureTiming();

    // The phase ends now.
    void mark(Phase phase);
    // Nanoseconds from the start to the end of the phase; -1 while unmarked.
    qint64 at(Phase phase) const { return m_marks[std::size_t(phase)]; }

    // "capture WxH: ready 1.0 ms, grabbed 2.0 ms, encoded 3.0 ms, document
    // written 4.0 ms, tab added 5.0 ms" (times from the start; "-" for a
    // phase never marked).
    QString line(const QSize& size) const;
    // Prints line() and a newline to stderr when the environment variable
    // PICTAVO_CAPTURE_TIMING is set; otherwise nothing.
    void report(const QSize& size) const;

private:
    QElapsedTimer m_clock;
    std::array<qint64, PhaseCount> m_marks;
};
