/*
 * Records each control's current value as a QVariant and later writes it back through the
 * control's own setter. The controls are held in QPointers, so a control destroyed in between is
 * passed over. ColourBox is tested before QComboBox, from which it derives, so it keeps its colour
 * rather than an index that a rewritten Custom entry would no longer match.
 */
#include "settings/ControlSnapshot.h"

#include "settings/ColourBox.h"
#include "settings/FontNameBox.h"
#include "settings/FontSizeBox.h"

#include <QCheckBox>
#include <QSpinBox>

namespace {

// The kinds of control the pages have so far; a page bringing a new kind
// adds it to both functions.

QVariant valueOf(QWidget* control) {
    if (auto* box = qobject_cast<ColourBox*>(control))
        return QVariant::fromValue<uint>(box->colour());
    if (auto* box = qobject_cast<FontNameBox*>(control))
        return box->fontName();
    if (auto* box = qobject_cast<FontSizeBox*>(control))
        return box->size();
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->currentIndex();
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked();
    if (auto* box = qobject_cast<QSpinBox*>(control))
        return box->value();
    // In release builds an unknown kind is kept as an invalid QVariant, and restoreValue, which
    // matches no branch for it, leaves the control alone.
    Q_ASSERT_X(false, "ControlSnapshot", "a control of a kind it cannot keep");
    return {};
}

void restoreValue(QWidget* control, const QVariant& value) {
    if (auto* box = qobject_cast<ColourBox*>(control))
        box->setColour(value.value<uint>());
    else if (auto* box = qobject_cast<FontNameBox*>(control))
        box->setFontName(value.toString());
    else if (auto* box = qobject_cast<FontSizeBox*>(control))
        box->setSize(value.toInt());
    else if (auto* box = qobject_cast<QComboBox*>(control))
        box->setCurrentIndex(value.toInt());
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setChecked(value.toBool());
    else if (auto* box = qobject_cast<QSpinBox*>(control))
        box->setValue(value.toInt());
}

} // namespace

void ControlSnapshot::take(const std::vector<QWidget*>& controls) {
    // A second take replaces the first rather than adding to it.
    m_values.clear();
    for (QWidget* control : controls)
        m_values.emplace_back(control, valueOf(control));
}

void ControlSnapshot::restore() const {
    for (const auto& [control, value] : m_values) {
        // A null pointer here is a control deleted since take.
        if (control)
            restoreValue(control, value);
    }
}
