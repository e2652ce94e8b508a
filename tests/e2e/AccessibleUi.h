#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A session bus of the test's own, on which the program under test and the
// test meet on the accessibility bus it starts on demand.  Nothing of it
// outlives the test.
class AccessibilityBus {
public:
    explicit AccessibilityBus(const QString& folder);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Empty when the bus could not be started.
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The program's windows as a screen reader sees them: every control found by
// what the user reads on the screen (its accessible name), optionally its
// role ("push button", "text", "page tab"...) and its window's title.
// Controls are clicked with the real mouse at their place on the screen.
class AccessibleUi {
public:
    struct Control {
        Control(QString name, QString role = {}, QString window = {}, int index = 0)
            : name(std::move(name))
            , role(std::move(role))
            , window(std::move(window))
            , index(index) {}
        QString name;
        QString role;
        QString window;
        int index = 0; // among several shown controls that match
    };
    struct Found {
        QRect area;
        QString role;
        bool enabled = false;
        bool checked = false;
    };

    AccessibleUi(const QString& busAddress, const QString& display);

    std::optional<Found> find(const Control& control) const;
    // Waits until the control is shown (and enabled, if asked).
    std::optional<Found> waitFor(const Control& control, bool enabled = false,
                                 int timeoutMs = 10000) const;
    // Waits for the control, enabled, then clicks its middle with the mouse.
    bool click(const Control& control, int clicks = 1) const;
    QString text(const Control& control) const;
    // Clicks into an edit, selects all it holds and types over it.
    bool type(const Control& control, const QString& text) const;
    // Keys as xdotool names them ("Return", "ctrl+a").
    bool key(const QString& keys) const;
    // The names of the shown items inside a list, table or tree (unnamed
    // parts such as a table's corner left out).
    QStringList items(const Control& control) const;
    // The titles of the program's shown windows.
    QStringList windows() const;
    bool waitForWindow(const QString& title, bool shown = true, int timeoutMs = 10000) const;
    // The tree of shown controls, to say in a failure what there was.
    QString dump(const QString& window = {}) const;

private:
    struct Result {
        int exitCode = -1;
        QByteArray out;
        QString errors;
    };
    Result run(const QString& command, const Control& control, const QStringList& more = {}) const;
    Result run(const QStringList& arguments) const;
    bool xdotool(const QStringList& arguments) const;

    QString m_bus;
    QString m_display;
};
