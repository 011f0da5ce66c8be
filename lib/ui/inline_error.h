#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class ElidedLabel;
class QPushButton;

// A light-red strip shown above content that is still valid when a refresh failed: an error
// symbol, "Could not refresh: <message>" on one line (shortened with an ellipsis when too long) and
// a "Retry" text button.
class InlineError : public QWidget {
    Q_OBJECT
public:
    explicit InlineError(const QString& message = {}, std::function<void()> onRetry = {},
                         QWidget* parent = nullptr);

    QString message() const { return message_; }
    void setMessage(const QString& message);
    // The whole line as the user reads it (before any shortening).
    QString text() const;
    QPushButton* retryButton() const { return retry_; }

Q_SIGNALS:
    // Emitted when the user presses Retry (after the retry action, if one was given, has run).
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    ElidedLabel* label_;
    QPushButton* retry_;
    std::function<void()> onRetry_;
};
