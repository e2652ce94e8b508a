#pragma once

#include "common/Colour.h"

#include <QComboBox>
#include <QString>
#include <array>

// A colour list: the sixteen standard colours with swatches, "None" first
// where the colour may be left out, and one "Custom" entry that appears for
// a colour the list does not name.  The value is the stored colour, so a
// desktop system colour survives a round trip through the list.
class ColourBox : public QComboBox {
    Q_OBJECT
public:
    enum class NoneEntry { Excluded, Included };

    struct Named {
        const char* name;
        Colour colour;
    };
    static const std::array<Named, 16> StandardColours;

    explicit ColourBox(NoneEntry none, QWidget* parent = nullptr);

    Colour colour() const;
    // Selects the entry of `colour`, putting it in the "Custom" entry when
    // no other entry has it.
    void setColour(Colour colour);

Q_SIGNALS:
    void colourChanged(Colour colour);

private:
    void addColour(const QString& name, Colour colour);
    void reportChange();

    int m_custom = -1; // index of the "Custom" entry, -1 while there is none
    Colour m_reported = ColourNone;
};
