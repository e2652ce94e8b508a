#pragma once

#include "AccessibleUi.h"
#include "ProgramUnderTest.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The real program in folders of its own, its controls found on an
// accessibility bus of the test's own.  Whatever a test leaves open, the
// program is shut down through its tray at the end, without saving.
class AccessibleProgramTest : public ::testing::Test {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/program-XXXXXX")};
    AccessibilityBus bus{home.path()};
    ProgramUnderTest program{home.path()};
    AccessibleUi ui{bus.address(), TestEnvironment::display()};
    // The message store as the program makes it at its first start.
    QString database = home.filePath(QStringLiteral(".local/share/Pictavo/Pictavo.db"));

    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty());
        ASSERT_FALSE(bus.address().isEmpty()) << "a session bus of the test's own";
        program.useAccessibilityBus(bus.address());
    }
    void TearDown() override {
        if (!program.running())
            return;
        program.trayMenu(QStringLiteral("s"));
        const AccessibleUi::Control no{QStringLiteral("No"), QStringLiteral("push button")};
        if (waitUntil([&] { return !program.running() || ui.find(no).has_value(); },
                      QStringLiteral("the end, or \"Save changes?\""), 5000) &&
            program.running())
            ui.click(no);
        program.waitForExit();
    }

    static QString sqlite(const QString& database, const QString& sql) {
        return ProgramUnderTest::run(QStringLiteral("sqlite3"), {database, sql}).trimmed();
    }
};
