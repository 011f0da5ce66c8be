#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class PinDots;

// The lock page shown in place of the whole shell while the screen is locked. The manager types
// the PIN of this computer on the keypad (or the keyboard's digit keys); a PIN of 4, 5 or 6 digits
// unlocks as soon as its last digit is typed. A wrong PIN is reported once six digits are typed.
// There is no other way out. Each lock builds a fresh page.
class PinLockScreen : public QWidget {
    Q_OBJECT
public:
    explicit PinLockScreen(QWidget* parent = nullptr);

    static constexpr int maxDigits = 6;
    static constexpr int minDigits = 4;

    int typedCount() const { return int(digits_.size()); }
    std::optional<QString> message() const { return message_; }

    // A digit key (0 to 9) was pressed.
    void addDigit(int digit);
    // The backspace key was pressed.
    void backspace();

Q_SIGNALS:
    // The typed PIN verified; emitted once.
    void unlocked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QString digits_;
    std::optional<QString> message_;
    bool done_ = false;
    QLabel* line_ = nullptr;
    PinDots* dots_ = nullptr;
};

// The name the lock page goes by elsewhere in the code.
using PinScreen = PinLockScreen;
