#pragma once

#include "settings/Preferences.h"
#include "settings/WindowPlacement.h"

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
    // the first failure; false then.
    bool save(const Preferences& prefs);

    // Window layouts under "Common".
    bool hasCommon() const;
    std::optional<WindowPlacement> placement(const QString& name) const;
    void savePlacement(const QString& name, const WindowPlacement& placement);

    // The family to use for a stored font name: the installed family of
    // that name (without its foundry tag), else "MS Sans Serif" when
    // installed, else what the font configuration matches for the name (or
    // for "MS Sans Serif" when none is stored), else the first family.
    static QString resolveFont(const QString& stored, const QStringList& families);

private:
    QSettings& m_settings;
    bool m_existed = false;
};
