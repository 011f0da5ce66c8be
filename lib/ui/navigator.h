#pragma once

#include <QStackedWidget>

// The window's page stack: the top page is the one shown. Pages taken off the stack are hidden at
// once and deleted from the event loop, so a page may remove itself from inside its own handlers.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);

    // The navigator that holds `widget` (the widget itself or one of its ancestors), or null.
    static Navigator* of(const QWidget* widget);

    // Puts `page` on top of the stack and shows it; the navigator takes ownership.
    void push(QWidget* page);
    // Puts `page` on top and removes every page below it: it becomes the only page.
    void replaceAll(QWidget* page);
    // Removes the top page (nothing happens when it is the only one).
    void pop();
    // Removes one page wherever it is in the stack.
    void remove(QWidget* page);

    QWidget* top() const;
    int depth() const { return count(); }

Q_SIGNALS:
    // The page shown on top has changed.
    void topChanged(QWidget* page);

private:
    void discard(QWidget* page);
};
