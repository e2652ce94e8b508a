/*
 * Starts the PV_TESTWINDOW helper on the test display with a window rectangle, a child rectangle
 * and a title, then reads its standard output until a window= and child= line arrives. The two
 * numeric ids are kept in the public window and child strings. Destruction kills the helper and
 * waits up to three seconds for it.
 */
#pragma once

#include "TestEnvironment.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>

// pv-testwindow: a window with a known pattern and a child "button" of its
// own, shown and managed by the time its ids are read.
class TestWindow {
public:
    TestWindow(const QRect& where, const QRect& child) {
        // Separate channels keep the helper's stderr out of m_line, so only stdout is matched for
        // the ids.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), TestEnvironment::display());
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(PV_TESTWINDOW),
                        {QString::number(where.x()), QString::number(where.y()),
                         QString::number(where.width()), QString::number(where.height()),
                         QString::number(child.x()), QString::number(child.y()),
                         QString::number(child.width()), QString::number(child.height()),
                         QStringLiteral("Pictavo capture target")});
        m_process.waitForStarted();
        // Polls at most 100 times at 100 ms each, about ten seconds; if the line never comes the
        // match fails and window and child stay empty.
        for (int i = 0; i < 100 && !m_line.contains(QLatin1String("child=")); ++i) {
            m_process.waitForReadyRead(100);
            m_line += QString::fromLatin1(m_process.readAll());
        }
        static const QRegularExpression ids(QStringLiteral("window=(\\d+) child=(\\d+)"));
        const auto m = ids.match(m_line);
        window = m.captured(1);
        // this-> is needed because the constructor parameter child hides the member of the same
        // name.
        this->child = m.captured(2);
    }
    ~TestWindow() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    QString window, child;

private:
    QProcess m_process;
    QString m_line;
};
