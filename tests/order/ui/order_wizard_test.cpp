// The order wizard's widgets: footer buttons per step, the step indicator, the form's two-column
// breakpoint, the extra-charge dialog and the extras list.

#include "order/ui/order_wizard.h"

#include "catalog/server_module_library.h"
#include "l10n/l10n.h"
#include "order/order_wizard_state.h"
#include "order/ui/extra_dialog.h"
#include "order/ui/new_order_view.h"
#include "support/api_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Catalog served to every form in these tests: one product type, one 720 by 1020 material in
// category 10, and two finishings.
QJsonObject catalogJson() {
    return QJsonDocument::fromJson(R"({
      "product_types": [{"id": 7}],
      "materials": [{"id": 1, "category_id": 10, "width_mm": 720, "height_mm": 1020, "name": "Coated"}],
      "material_categories": [{"id": 10, "name": "Paper"}],
      "finishings": [{"code": "lam", "name": "Lamination"}, {"code": "uv", "name": "UV", "calc_kind": "area"}]
    })")
        .object();
}

// Each test builds its own Env. Shared module state is cleared first, then the fake server gets
// the catalog, one approved 200 by 100 module and no categories. The api member is constructed
// before this body runs, so its server is ready to take routes.
struct Env {
    Env() {
        ServerModuleLibrary::resetProcessState();
        api.server->on("GET", "/v1/catalog", FakeResponse::data(catalogJson()));
        api.server->on("GET", "/v1/packaging-modules",
                       FakeResponse::data(QJsonArray{QJsonObject{{"id", 2},
                                                                 {"code", "M2"},
                                                                 {"name", "Tray"},
                                                                 {"fold_status", "approved"},
                                                                 {"width_mm", 200},
                                                                 {"height_mm", 100}}}));
        api.server->on("GET", "/v1/packaging-categories", FakeResponse::data(QJsonArray{}));
    }
    ApiFixture api;
};

// findChild searches all descendants by object name. On a miss the warning names the object, since
// the caller goes on to use the null pointer.
template <typename T> T* child(QWidget* root, const QString& name) {
    T* w = root->findChild<T*>(name);
    if (!w)
        qWarning("no child %s", qPrintable(name));
    return w;
}

} // namespace

class OrderWizardWidgetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void footerFollowsTheStep();
    void stepperLabels();
    void formBreakpoint();
    void extraDialogRules();
    void extrasListKeys();
};

void OrderWizardWidgetTest::footerFollowsTheStep() {
    Env env;
    // The open-wizard count is taken first. The test can then check that constructing a wizard
    // adds one and deleting it takes that one away again.
    const int before = SelfUpdater::openWizards();
    auto* wizard = new OrderWizard(std::nullopt, [] {});
    QCOMPARE(SelfUpdater::openWizards(), before + 1);
    wizard->resize(1280, 720);
    wizard->show();
    // The wizard settles on a module asynchronously, so QTRY keeps running the event loop until
    // chosen() holds a value.
    QTRY_VERIFY(wizard->state()->chosen().has_value());
    auto* back = child<QPushButton>(wizard, "wiz-back");
    auto* skip = child<QPushButton>(wizard, "wiz-skip-module");
    auto* next = child<QPushButton>(wizard, "wiz-next");
    auto* submit = child<QPushButton>(wizard, "wiz-submit");
    QVERIFY(!back->isVisible());
    QVERIFY(skip->isVisible());
    // This test sets no language, and its button texts are compared in Uzbek.
    QCOMPARE(next->text(), "Keyingi: hisob-kitob");
    QVERIFY(!submit->isVisible());
    QTRY_VERIFY(wizard->findChild<QLineEdit*>("module-dim-width"));
    // The module's 200 mm width shows on step 0 once its dimension fields have been built.
    QCOMPARE(child<QLineEdit>(wizard, "module-dim-width")->text(), "200");

    QTest::mouseClick(next, Qt::LeftButton);
    // The click changes the step at once, while the footer's visibility is polled with QTRY.
    QCOMPARE(wizard->state()->step(), 1);
    QTRY_VERIFY(back->isVisible());
    QVERIFY(!skip->isVisible());
    QCOMPARE(next->text(), "Keyingi: tasdiqlash");
    // The calculation form shows the attached module's sizes locked.
    QTRY_VERIFY(!wizard->state()->form()->catalogLoading());
    QTRY_VERIFY(wizard->findChild<QLineEdit*>("order-dim-width"));
    auto* width = child<QLineEdit>(wizard, "order-dim-width");
    QVERIFY(width->isReadOnly());
    QTRY_COMPARE(width->text(), "200");
    QVERIFY(child<QWidget>(wizard, "order-attached-module"));

    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(wizard->state()->step(), 0);
    QTRY_VERIFY(skip->isVisible());
    delete wizard;
    QCOMPARE(SelfUpdater::openWizards(), before);
}

void OrderWizardWidgetTest::stepperLabels() {
    L10n::setLang(AppLang::en);
    WizardStepper stepper;
    // With the same second argument, moving from step 0 to step 1 changes step 0's label from
    // Select module to No module.
    stepper.setState(0, true);
    QCOMPARE(stepper.label(0), "Select module");
    stepper.setState(1, true);
    QCOMPARE(stepper.label(0), "No module");
    QCOMPARE(stepper.label(1), "Calculation");
    QCOMPARE(stepper.label(2), "Confirmation");
    // Uzbek is restored because later tests in this class compare Uzbek texts, such as the so'm
    // amount in extrasListKeys.
    L10n::setLang(AppLang::uz);
}

// The form switches to two columns at 980 pixels wide: 979 keeps one column, 980 gives two.
void OrderWizardWidgetTest::formBreakpoint() {
    Env env;
    NewOrderViewState state;
    state.start(std::nullopt);
    NewOrderView view(&state);
    QTRY_VERIFY(!state.catalogLoading());
    view.resize(979, 700);
    view.show();
    QVERIFY(!view.sideBySide());
    view.resize(980, 700);
    // QTRY lets the resize pass through the event loop before the layout is checked.
    QTRY_VERIFY(view.sideBySide());
}

void OrderWizardWidgetTest::extraDialogRules() {
    // The dialog gets (code, name) pairs of offerable finishings; here there is one, lam.
    ExtraDialog dialog(QList<QPair<QString, QString>>{{"lam", "Lamination"}});
    auto* save = child<QPushButton>(&dialog, "extra-dlg-save");
    auto* name = child<QLineEdit>(&dialog, "extra-dlg-name");
    auto* amount = child<QLineEdit>(&dialog, "extra-dlg-amount");
    auto* profit = child<QCheckBox>(&dialog, "extra-dlg-profit");
    auto* fin = child<QCheckBox>(&dialog, "extra-dlg-isfin");
    dialog.show();
    name->setText("Delivery");
    // With a name given, zero, negative and non-numeric amounts all keep Save off.
    for (const char* bad : {"0", "-5", "abc"}) {
        amount->setText(bad);
        QVERIFY(!save->isEnabled());
    }
    // A grouped amount is accepted. The result at the end holds it without the separator, as 1500.
    amount->setText("1,500");
    QVERIFY(save->isEnabled());
    profit->setChecked(true);
    QVERIFY(!name->isVisible());
    name->clear();
    QVERIFY(save->isEnabled()); // a profit needs only the amount
    fin->setChecked(true);
    // Profit and finishing exclude each other: checking finishing clears profit.
    QVERIFY(!profit->isChecked());
    QVERIFY(!save->isEnabled()); // no finishing picked yet
    auto* pick = child<QComboBox>(&dialog, "extra-dlg-fin");
    pick->setCurrentIndex(0);
    // setCurrentIndex never emits activated, which Qt sends only for a user's choice. The signal
    // is emitted by hand so the dialog reacts as if the finishing were picked.
    Q_EMIT pick->activated(0);
    QVERIFY(save->isEnabled());
    dialog.save();
    // The kind joins fin: to the picked code.
    QCOMPARE(dialog.result()->kind, "fin:lam");
    QCOMPARE(dialog.result()->amount, "1500");

    // Without offerable finishing the check box is absent.
    ExtraDialog plain(QList<QPair<QString, QString>>{});
    plain.show();
    QVERIFY(!child<QCheckBox>(&plain, "extra-dlg-isfin")->isVisible());
}

// Extras are listed by position. Their labels and delete buttons carry the row index in their
// object names.
void OrderWizardWidgetTest::extrasListKeys() {
    Env env;
    NewOrderViewState state;
    state.start(std::nullopt);
    NewOrderView view(&state);
    view.show();
    QTRY_VERIFY(!state.catalogLoading());
    state.applyExtraResult("A", "1500", "extra");
    state.applyExtraResult("B", "20", "extra");
    state.applyExtraResult("C", "30", "extra");
    QTRY_VERIFY(view.findChild<QLabel*>("extra-amount-2"));
    QCOMPARE(child<QLabel>(&view, "extra-amount-0")->text(), "1,500 so'm");
    // Deleting row 0 renumbers the rest: B and C move to indices 0 and 1, and no index 2 is left.
    QTest::mouseClick(child<QToolButton>(&view, "extra-del-0"), Qt::LeftButton);
    QTRY_VERIFY(!view.findChild<QLabel*>("extra-name-2"));
    QCOMPARE(child<QLabel>(&view, "extra-name-0")->text(), "B");
    QCOMPARE(child<QLabel>(&view, "extra-name-1")->text(), "C");
    QVERIFY(!view.findChild<QLabel*>("extra-name-2"));
}

// QTEST_MAIN is used here because these tests build widgets.
QTEST_MAIN(OrderWizardWidgetTest)
#include "order_wizard_test.moc"
