#pragma once

// What the X11 platform tests share: the test session, a test window with
// a known picture, shell tools, and a watch on X errors.

#include "TestEnvironment.h"
#include "TestPattern.h"
#include "WaitFor.h"
#include "platform/X11GlobalHotKeys.h"
#include "platform/X11ScreenSource.h"
#include "platform/X11Support.h"
#include "platform/X11WindowSystem.h"
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

inline constexpr quint32 XK_F1 = 0xffbe;
inline constexpr quint32 XK_F2 = 0xffbf;

inline QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

inline void xdotool(const QStringList& arguments) {
    int exitCode = 0;
    run(QStringLiteral("xdotool"), arguments, &exitCode);
    ASSERT_EQ(exitCode, 0) << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString();
}

inline int captureInt(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toInt(nullptr, 0) : -1;
}

// Empty when the 32-bit pictures hold the same words, alpha included
// (Format_RGB32 wants 0xFF there), else the first difference.  QImage's ==
// would also compare colour spaces, which a PNG sets.
inline std::string difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.depth() != 32 || b.depth() != 32)
        return "sizes or depths differ";
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] != lb[x]) {
                return QStringLiteral("at %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(la[x], 8, 16, QLatin1Char('0'))
                    .arg(lb[x], 8, 16, QLatin1Char('0'))
                    .toStdString();
            }
        }
    }
    return {};
}

// The window's area on the screen as xwininfo sees it.
inline QRect xwininfoRect(quint32 window) {
    const QString info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    return QRect(captureInt(info, QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")),
                 captureInt(info, QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")),
                 captureInt(info, QStringLiteral("Width:\\s+(\\d+)")),
                 captureInt(info, QStringLiteral("Height:\\s+(\\d+)")));
}

inline quint32 xwininfoParent(quint32 window) {
    const QString info =
        run(QStringLiteral("xwininfo"),
            {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(window)});
    return quint32(captureInt(info, QStringLiteral("Parent window id: (0x[0-9a-f]+)")));
}

// left, right, top, bottom, as the window manager published them.
inline QList<int> frameExtents(quint32 window) {
    const QString text =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(text);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
            match.captured(4).toInt()};
}

// A helper program that prints one line when it is ready and runs until
// stopped.
class Helper {
public:
    Helper(const QString& program, const QStringList& arguments) {
        m_process.start(program, arguments);
        QElapsedTimer timer;
        timer.start();
        while (!m_line.contains(QLatin1Char('\n')) && timer.elapsed() < 15000 &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_line += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        }
        m_line += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_line = m_line.trimmed();
    }
    ~Helper() { stop(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    const QString& line() const { return m_line; }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_line;
};

// pv-testwindow: its picture is TestPattern's.
class TestWindow : public Helper {
public:
    TestWindow(const QRect& where, const QRect& child,
               const QString& title = QStringLiteral("pv test"))
        : Helper(QStringLiteral(PV_TESTWINDOW),
                 {QString::number(where.x()), QString::number(where.y()),
                  QString::number(where.width()), QString::number(where.height()),
                  QString::number(child.x()), QString::number(child.y()),
                  QString::number(child.width()), QString::number(child.height()), title})
        , size(where.size())
        , childArea(child) {
        window = quint32(captureInt(line(), QStringLiteral("window=(\\d+)")));
        this->child = quint32(captureInt(line(), QStringLiteral("child=(\\d+)")));
    }
    bool valid() const { return window != quint32(-1) && child != quint32(-1); }

    // The picture the window shows, child included.
    QImage picture() const {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const quint32 colour = childArea.contains(x, y)
                                           ? TestPattern::Button
                                           : TestPattern::pixel(x, y, size.width(), size.height());
                image.setPixel(x, y, 0xff000000u | colour);
            }
        }
        return image;
    }

    quint32 window = 0;
    quint32 child = 0;
    QSize size;
    QRect childArea;
};

inline QString grabKeyProgram() {
    return QStringLiteral(PV_GRABKEY);
}

// Every X error Qt reports is a request of ours that went wrong unchecked.
class XErrorWatch {
public:
    XErrorWatch() {
        s_errors.clear();
        // Qt reports X errors as debug messages of its xcb category.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.debug=true"));
        m_previous = qInstallMessageHandler(&XErrorWatch::handle);
    }
    ~XErrorWatch() { qInstallMessageHandler(m_previous); }
    QStringList errors() {
        // An error comes back after the requests sent before a round trip
        // on the same connection, and reaches the handler with the events.
        if (xcb_connection_t* c = X11Support::qtConnection())
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        (void)staysTrue([] { return s_errors.isEmpty(); }, QStringLiteral("free of X errors"));
        return s_errors;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains(QLatin1String("XCB error"), Qt::CaseInsensitive))
            s_errors << message;
    }
    static inline QStringList s_errors;
    QtMessageHandler m_previous = nullptr;
};

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
        connection = X11Support::qtConnection();
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(watch.errors().join(QLatin1Char('\n')).toStdString(), "");
    }

    xcb_connection_t* connection = nullptr;
    XErrorWatch watch;
};
