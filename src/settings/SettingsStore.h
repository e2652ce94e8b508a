#pragma once

#include "settings/Preferences.h"
#include "settings/WindowPlacement.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <functional>
#include <optional>

class QSettings;

// What the store needs to know of the machine to settle defaults.
struct SettingsEnvironment {
    QString programFolder;    // default documents folder, trailing separator
    QStringList fontFamilies; // the installed fonts, in list order
    std::function<bool(const QString&)> folderExists;
};

// Reads and writes the program's settings: the main key's values and the
// window layouts of the group "Common".  The QSettings object is handed in;
// the desktop build passes the native per-user store.
class SettingsStore {
public:
    explicit SettingsStore(QSettings& settings);

    static constexpr char CreateErrorText[] =
        "Unable to create application key: Software\\Kestrova\\Pictavo";

    // Opens the key, creating the store when it is missing.  False when it
    // can neither be opened nor created.
    bool open();
    bool existedBefore() const { return m_existed; }

    // What the preferences dialog reads when it is created: quality, hot
    // keys, the switches and the date format.
    void loadPreferences(Preferences& prefs) const;
    // What the main window reads: folders, archive format, comment look.
    void loadMainSettings(Preferences& prefs, const SettingsEnvironment& env) const;

    // Writes every preference in the documented order.  Stops silently at
    // the first failure; false then.  `writeAccounts` writes the sender
    // accounts, which come between the comment look and the hot keys.
    bool save(const Preferences& prefs, const std::function<void()>& writeAccounts = {});

    // Window layouts under "Common".
    bool hasCommon() const;
    std::optional<WindowPlacement> placement(const QString& name) const;
    void savePlacement(const QString& name, const WindowPlacement& placement);
    // The same with the rectangle no larger than the desktop (the screens'
    // bounding rectangle), so that a bad size never survives a run.
    void savePlacement(const QString& name, WindowPlacement placement, const QRect& desktop);
    // A stored rectangle as a window can take it on these screens (the
    // primary first): no larger than the screen it mostly lies on (the
    // primary when it lies on none) and moved to lie within it.  A stored
    // placement is any numbers; a window of 32767 x 32767 pixels costs
    // seconds and gigabytes.
    static QRect placeOnScreens(const QRect& stored, const QList<QRect>& screens);

    // The family to use for a stored font name: the installed family of
    // that name (without its foundry tag), else "MS Sans Serif" when
    // installed, else what the font configuration matches for the name (or
    // for "MS Sans Serif" when none is stored), else the first family.
    static QString resolveFont(const QString& stored, const QStringList& families);

private:
    QSettings& m_settings;
    bool m_existed = false;
};
