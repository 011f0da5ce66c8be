#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The dialog that sets, changes or removes the screen PIN of this computer. Changing and removing
// ask for the current PIN first; a new PIN is typed twice. The dialog is accepted only once the
// change has been stored.
class PinDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { set, change, remove };

    explicit PinDialog(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    QLineEdit* currentField() const { return current_; }
    QLineEdit* newField() const { return new_; }
    QLineEdit* repeatField() const { return repeat_; }
    QString errorText() const;

    // Checks the input and stores the change; false (with a message) when something is wrong.
    bool submit();

private:
    QLineEdit* addField(const QString& label, const QString& name);
    void setError(const QString& text);

    Mode mode_;
    QLineEdit* current_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLabel* error_ = nullptr;
    class QVBoxLayout* fields_ = nullptr;
};
