/*
 * Checks that the main window's Outbox and Sent Items commands each open a modal window with the
 * expected title, and that the Outbox window is built once and shown again on later use.
 * `openedBy` arms a zero-delay timer before it triggers a command. The timer then runs inside the
 * modal window's event loop, reads the window's title and closes it, so the trigger call returns.
 * The window is given a real `MessageStore` opened on an empty data folder, and a prompter that
 * records every message it shows.
 */
#include "app/MailboxWindows.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"

#include "ScriptedPrompter.h"
#include "outbox/OutboxWindow.h"
#include "outbox/SentItemsWindow.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"
#include "store/MessageStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class QuietShell : public DesktopShell {
public:
    // Reports success without opening anything, so no command under test starts a desktop program.
    bool open(const QUrl&) override { return true; }
};

// Which modal window the command opened, closed again once seen.
QString openedBy(QAction* command) {
    QString caption;
    // A zero-delay timer fires only once the event loop runs. That is the modal loop the command
    // starts, so the timer sees the modal window that is already open.
    QTimer::singleShot(0, [&caption] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            modal->close();
        }
    });
    // Returns only after the timer has closed the modal window, because the trigger blocks in that
    // window's loop.
    command->trigger();
    return caption;
}

TEST(MailboxWindows, TheMainWindowsCommandsOpenTheOutboxAndSentItems) {
    QTemporaryDir temp;
    const QString data = temp.filePath(QStringLiteral("data"));
    // The data folder must exist as an empty store before `open` can succeed on it.
    ASSERT_TRUE(MessageStore::createEmpty(data));
    MessageStore store(temp.path());
    ASSERT_TRUE(store.open(data));
    ScriptedPrompter prompter;
    Preferences prefs;
    QuietShell shell;
    MainWindow main({prompter,
                     prefs,
                     shell,
                     HelpLinks{},
                     {},
                     temp.path() + QLatin1Char('/'),
                     nullptr,
                     nullptr,
                     nullptr,
                     &store});
    EXPECT_EQ(openedBy(main.commands().action(Command::ManageOutbox)),
              QStringLiteral("Manage Outbox"));
    EXPECT_EQ(openedBy(main.commands().action(Command::ManageSent)), QStringLiteral("Sent Items"));
    // Kept so the next opening can be compared with it: the same pointer means the window was
    // reused, not rebuilt.
    const OutboxWindow* outbox = main.mailboxes().outbox();
    EXPECT_EQ(openedBy(main.commands().action(Command::ManageOutbox)),
              QStringLiteral("Manage Outbox"));
    EXPECT_EQ(main.mailboxes().outbox(), outbox) << "made once, shown again";
    // No account yet: each showing says so.
    EXPECT_EQ(prompter.texts().count(QStringLiteral("Enter SMTP server name.")), 3);
}

} // namespace
