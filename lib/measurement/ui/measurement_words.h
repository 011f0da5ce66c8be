#pragma once

#include "l10n/l10n.h"

#include <QColor>
#include <QJsonValue>
#include <QString>

class QLayout;

// Texts and status colours shared by the measurement workspace and the module catalogue.
namespace mwords {

inline const QColor amber{0xD9, 0x77, 0x06};
inline const QColor amberBg{0xFE, 0xF3, 0xC7};
inline const QColor red{0xDC, 0x26, 0x26};
inline const QColor redBg{0xFE, 0xE2, 0xE2};
inline const QColor green{0x16, 0xA3, 0x4A};
inline const QColor muted{0x8A, 0x94, 0xA6};
inline const QColor grey{0x5A, 0x64, 0x78};
inline const QColor greyBg{0xF0, 0xF3, 0xF8};

// The text of a key (a plain function, so that QObject::tr never stands in for it).
QString text(const char* key, const TrParams& params = {});
// An id or other value as text; empty for none.
QString idText(const QJsonValue& value);
// "Board", "Wrap paper", "Insert", "Other" (any unknown role reads as board).
QString roleWord(const QString& role);
QString grainWord(const QString& grain);
// "Length (L)" for "width" and any other name, "Width (W)" for "depth", "Height (H)" for "height".
QString dimensionWord(const QString& name);
// Removes every item of a layout; its widgets are deleted once control returns to the event loop.
void clearLayout(QLayout* layout);

} // namespace mwords
