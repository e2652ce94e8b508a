#pragma once

#include <QByteArray>
#include <QString>

// The user's autostart entry, `com.kestrova.Pictavo.desktop` in the
// autostart folder of the configuration folder ($XDG_CONFIG_HOME,
// ~/.config by default), which the desktop runs at log-in.  Its presence is
// the switch: no setting of ours can disagree with what the desktop does.
class AutostartEntry {
public:
    // `configFolder` empty: the user's configuration folder.
    explicit AutostartEntry(QString configFolder = QString());

    QString filePath() const;

    // The desktop starts us at log-in: the file exists and is not switched
    // off in it (a desktop's session settings may mark it hidden rather
    // than delete it).
    bool isEnabled() const;

    // Writes the entry to start `program` into the tray; replaces one the
    // desktop switched off.  On failure, `error` says why.
    bool enable(const QString& program, QString* error = nullptr) const;
    // Removes the entry; true when none is left.
    bool disable(QString* error = nullptr) const;

    // The entry's text for `program`, its path quoted as desktop entries
    // quote arguments.
    static QByteArray contents(const QString& program);
    // One argument of an Exec key, quoted and escaped so that the desktop
    // hands it to the program exactly as given.
    static QString execArgument(const QString& argument);

private:
    QString m_configFolder;
};
