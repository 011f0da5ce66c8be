/*
 * Helpers for UI tests: one clicks a named button in the next modal dialog, and the other drains
 * deferred deletions.
 */
#include "shell_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

// Polls every 10 ms until a modal widget with that button exists, then stops and deletes its timer
// before clicking, so later dialogs are left alone.
void answerNextDialog(const QString& buttonName) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, buttonName] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* button = modal->findChild<QAbstractButton*>(buttonName)) {
            timer->stop();
            timer->deleteLater();
            button->click();
        }
    });
    timer->start();
}

// Repeats three times so that deletions posted while the previous round was handled are drained
// too.
void flushDeletes() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
