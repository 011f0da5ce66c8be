#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The kind of a toast, in this order.
enum class ToastType { info, success, error };

// Short transient message cards in the top-right corner of a window. At most one is on screen:
// a new toast replaces the old one at once. A toast closes itself 3 s after it appeared, or
// when clicked.
class Toast {
public:
    // Shows `text` over the top-level window of `anyWidgetInWindow`; nothing happens without one.
    static void show(QWidget* anyWidgetInWindow, const QString& text, ToastType type);

    // The card now on screen, or null (its object name is "toast").
    static QWidget* current();

    static QColor color(ToastType type);

    static constexpr int durationMs = 3000;
    static constexpr int animationMs = 260;
};
