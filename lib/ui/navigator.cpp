/*
 * Keeps pages in a QStackedWidget used as a stack, with the last index as the top page and the one
 * shown. Each operation that changes the top emits topChanged. Every page leaving the stack goes
 * through discard, which removes it, hides it, unparents it and schedules its deletion.
 */
#include "ui/navigator.h"

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
}

// Walks from the widget itself up the parent chain and returns the first Navigator found, or null
// at the root.
Navigator* Navigator::of(const QWidget* widget) {
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(w))
            return nav;
    }
    return nullptr;
}

void Navigator::push(QWidget* page) {
    if (!page)
        return;
    addWidget(page);
    setCurrentWidget(page);
    Q_EMIT topChanged(page);
}

void Navigator::replaceAll(QWidget* page) {
    if (!page)
        return;
    // The other pages are collected before any removal, because removing shifts the indices that
    // this loop counts through.
    QList<QWidget*> old;
    for (int i = 0; i < count(); ++i)
        if (widget(i) != page)
            old.append(widget(i));
    // The page may already be on the stack; it is added only when missing, so it is never held
    // twice.
    if (indexOf(page) < 0)
        addWidget(page);
    setCurrentWidget(page);
    for (QWidget* w : old)
        discard(w);
    Q_EMIT topChanged(page);
}

void Navigator::pop() {
    // The last page is never popped, so the stack keeps at least one page.
    if (count() <= 1)
        return;
    discard(widget(count() - 1));
    // After discard the count has dropped by one, so the last index is now the page that was
    // below.
    setCurrentIndex(count() - 1);
    Q_EMIT topChanged(top());
}

void Navigator::remove(QWidget* page) {
    if (!page || indexOf(page) < 0)
        return;
    const bool wasTop = page == top();
    discard(page);
    if (wasTop && count() > 0) {
        setCurrentIndex(count() - 1);
        Q_EMIT topChanged(top());
    }
}

QWidget* Navigator::top() const {
    return count() > 0 ? widget(count() - 1) : nullptr;
}

void Navigator::discard(QWidget* page) {
    removeWidget(page);
    page->hide();
    // Unparenting detaches the page right away, while deleteLater frees it only once control
    // returns to the event loop.
    page->setParent(nullptr);
    page->deleteLater();
}
