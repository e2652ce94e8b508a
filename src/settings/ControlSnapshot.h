#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <utility>
#include <vector>

// The values of a dialog's controls at one moment, to put back when the
// user cancels.  Restoring goes through the controls' own setters, so
// whatever a control keeps in step with its value follows as if the user
// had set it; controls are restored in the order they were taken.
class ControlSnapshot {
public:
    void take(const std::vector<QWidget*>& controls);
    void restore() const;
    bool empty() const { return m_values.empty(); }

private:
    std::vector<std::pair<QPointer<QWidget>, QVariant>> m_values;
};
