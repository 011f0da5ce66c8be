#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

// A few line icons drawn as vectors (sharp at every scale), for the small shared views.
enum class Glyph { error, info, inbox, search, check };

QIcon glyphIcon(Glyph glyph);

// The icon as a one-colour silhouette of the given logical size (alpha kept, colour replaced).
QPixmap tintedPixmap(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio);
