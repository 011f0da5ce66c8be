#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The result of the extra-charge dialog: kind "extra", "profit" or "fin:" + a finishing code.
struct ExtraDialogResult {
    QString name;
    QString amount;
    QString kind;
};

// Adds an extra charge, a fixed profit or an agreed price of a finishing option.
class ExtraDialog : public QDialog {
    Q_OBJECT
public:
    // `finishingOptions`: (code, name) of the options that may get an agreed price.
    explicit ExtraDialog(QList<QPair<QString, QString>> finishingOptions, QWidget* parent = nullptr);

    bool valid() const;
    std::optional<ExtraDialogResult> result() const { return result_; }
    void save();

private:
    void refresh();

    QList<QPair<QString, QString>> options_;
    QLineEdit* title_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QComboBox* finishing_ = nullptr;
    QWidget* finishingRow_ = nullptr;
    QWidget* titleRow_ = nullptr;
    QCheckBox* isProfit_ = nullptr;
    QCheckBox* isFin_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::optional<QString> finCode_;
    std::optional<ExtraDialogResult> result_;
};
