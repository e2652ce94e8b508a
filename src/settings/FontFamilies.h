#pragma once

#include <QString>
#include <QStringList>

// Font family names as the settings, the documents and the font lists keep
// them: plain family names, without the "[foundry]" tag the font database
// adds when two foundries ship a family of the same name.
namespace FontFamilies {

// "C059 [urw]" -> "C059"; a name without a tag comes back unchanged.
QString withoutFoundry(const QString& family);

// Each family once, without its tag, in the order given; of names that
// differ only in case the first is kept.
QStringList unique(const QStringList& families);

// The family the system's font configuration picks for `name`, whether or
// not a font of that name is installed (the first family of its best
// match); empty when it has none.
QString match(const QString& name);

} // namespace FontFamilies
