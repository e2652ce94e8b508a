/*
 * Builds the main window from a scripted prompter, default preferences and a shell stub, then
 * expects nameless() to return an empty string for the main window and for its preferences dialog.
 */
#include "app/MainWindow.h"

#include "AccessibleNames.h"
#include "ScriptedPrompter.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

using AccessibleNames::nameless;

} // namespace

TEST(AccessibleNames, EveryControlOfTheMainWindowAndThePreferencesIsNamed) {
    QTemporaryDir temp;
    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    MainWindow main({prompter, prefs, shell, HelpLinks{}, {}, temp.path() + QLatin1Char('/')});
    EXPECT_EQ(nameless(&main), "");
    EXPECT_EQ(nameless(&main.properties()), "");
}
