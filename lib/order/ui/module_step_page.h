#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class OrderWizardState;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QHBoxLayout;

// Step one of the order wizard: the module list with its search, category and language, and the
// chosen module's dimension fields. Texts follow the wizard's catalogue language.
class ModuleStepPage : public QWidget {
    Q_OBJECT
public:
    explicit ModuleStepPage(OrderWizardState* state, QWidget* parent = nullptr);
    void refresh();

private:
    void rebuildList();
    void rebuildDims();
    QString t(const QString& key) const;

    OrderWizardState* state_;
    QLabel* title_ = nullptr;
    QComboBox* language_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* category_ = nullptr;
    QLabel* status_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* chosen_ = nullptr;
    QWidget* dimsBox_ = nullptr;
    QHBoxLayout* dimsRow_ = nullptr;
    QMap<QString, QLineEdit*> dimFields_;
    QMap<QString, QLabel*> dimErrors_;
    QPushButton* dimReset_ = nullptr;
    QString listSignature_;
    QString dimsSignature_;
};
