#pragma once

#include <QWidget>

// The view of customers' outstanding debts on the manager's orders; it loads its own data when created.
class DebtorsView : public QWidget {
    Q_OBJECT
public:
    explicit DebtorsView(QWidget* parent = nullptr);
};
