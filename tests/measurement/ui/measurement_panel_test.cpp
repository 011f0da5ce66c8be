// The measurement panel over a controller fed by the fake server: frame, inputs, result cards and
// pills, drawing area and the two buttons.

#include "measurement/ui/measurement_panel.h"

#include "l10n/l10n.h"
#include "measurement/measurement_fixture.h"
#include "measurement/ui/measurement_drawings.h"
#include "ui/pill.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

using namespace measurement;
using namespace measfx;

class MeasurementPanelTest : public QObject {
    Q_OBJECT

private:
    // Holds the controller, its client and the fake server; the panel is built over `env->ctl`, so
    // `env` must outlive `panel`.
    std::unique_ptr<Env> env;
    std::unique_ptr<MeasurementPanel> panel;
    // Counts calls of the use-in-order callback handed to the panel in `init`.
    int useCalls = 0;
    MeasurementController& ctl() { return *env->ctl; }
    FakeServer& server() { return env->server(); }

    template <typename T = QWidget> T* find(const QString& name) {
        // Widgets replaced by a rebuild are deleted later. Flushing deferred deletes first stops
        // `findChild` from returning a stale widget that still has the same object name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // views replaced by a rebuild
        return panel->findChild<T*>(name);
    }
    // The widget is there and would be drawn.
    bool shown(const QString& name) {
        QWidget* w = find(name);
        // Visibility is judged relative to the panel, so a widget on a hidden page or tab counts
        // as not shown even while the panel itself is visible.
        return w && w->isVisibleTo(panel.get());
    }
    // The frame and column widths follow the panel's size, so the events are processed to let the
    // layout react before anything is checked.
    void show(int width = 1280, int height = 900) {
        panel->resize(width, height);
        panel->show();
        QCoreApplication::processEvents();
    }
    // A measurement answer with custom members on top of the fixture's.
    void measureWith(const QJsonObject& extra) {
        // Members of `extra` override those of the fixture's result, because `insert` replaces
        // existing keys.
        QJsonObject answer = resultJson("h9");
        for (auto it = extra.begin(); it != extra.end(); ++it)
            answer.insert(it.key(), it.value());
        server().on("POST", previewPath, FakeResponse::data(answer));
        // Toggling the quantity between "1" and "2" changes the input on every call, so each call
        // starts a new preview request that receives this answer.
        ctl().quantity()->setText(ctl().quantity()->text() == "1" ? "2" : "1");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
    }
    QString cardValue(const QString& key) {
        QWidget* card = find(key);
        // Reads the tooltip of the card's child label named "value", not its text; a missing card
        // gives an empty string.
        return card ? card->findChild<QLabel*>("value")->toolTip() : QString();
    }

private Q_SLOTS:
    void init() {
        // Forces English so that the expected strings below match.
        L10n::notifier().setValue(AppLang::en);
        env = std::make_unique<Env>();
        useCalls = 0;
        // The second argument is the use-in-order action; here it only counts its calls.
        panel = std::make_unique<MeasurementPanel>(env->ctl.get(), [this] { ++useCalls; });
    }
    void cleanup() {
        // The panel goes first because it holds a plain pointer to the controller owned by `env`.
        panel.reset();
        env.reset();
    }

    // Breakpoints: 1000 px and wider uses the three-column frame, 999 switches to tabs. The input
    // column is 380 px from 1500 and 340 below it.
    void frameBreakpoints() {
        show(1000);
        QCOMPARE(panel->frame(), MeasurementPanel::Frame::wide);
        QVERIFY(shown("sinash-center-scroll"));
        show(999);
        QCOMPARE(panel->frame(), MeasurementPanel::Frame::tabs);
        QVERIFY(shown("sinash-tab-0"));
        // Tab buttons are named by index, so clicking the third tab selects index 2.
        QTest::mouseClick(find<QPushButton>("sinash-tab-2"), Qt::LeftButton);
        QCOMPARE(panel->tabIndex(), 2);
        show(1500);
        QCOMPARE(panel->inputColumnWidth(), 380);
        show(1499);
        QCOMPARE(panel->inputColumnWidth(), 340);
    }

    void sizeSection() {
        show();
        // Before a module is taken up there is no basis switch and no size field as a label.
        QVERIFY(!find("sinash-basis"));
        QVERIFY(find<QLabel>("sinash-dim-width") == nullptr); // no fields are labels
        env->takeUpModule();
        QCoreApplication::processEvents();
        QVERIFY(find("sinash-basis"));      // basis "inside": the switch shows
        QVERIFY(find("sinash-fixed-note")); // a fixed revision
        QVERIFY(find<QLineEdit>("sinash-dim-depth"));
        QCOMPARE(find<QLineEdit>("sinash-dim-width")->text(), "120");
        // Typing edits the controller's input.
        QLineEdit* width = find<QLineEdit>("sinash-dim-width");
        width->setFocus();
        QTest::keyClick(width, Qt::Key_5);
        QCOMPARE(ctl().width()->text(), "1205");
        // The same line edit is found after typing, so an edit updates the field in place instead
        // of rebuilding it, which would lose focus.
        QCOMPARE(find<QLineEdit>("sinash-dim-width"), width); // the field survives the change
        ctl().useSimpleSheet();
        QCoreApplication::processEvents();
        QVERIFY(!find("sinash-fixed-note"));
        QVERIFY(!find("sinash-basis"));
    }

    void parametricRanges() {
        QJsonObject rev = revisionJson(11);
        rev["dimension_mode"] = "parametric";
        rev["dimensions_basis"] = "neutral";
        rev["parameter_schema"] = object(R"({"fields": [{"name": "width", "min": 100, "max": 400},
            {"name": "height", "max": 500}, {"name": "depth"}]})");
        show();
        env->takeUpModule(rev);
        QCoreApplication::processEvents();
        QVERIFY(!find("sinash-basis"));
        QVERIFY(!find("sinash-fixed-note"));
        // A missing bound is shown as "…" (height has only a max). A field with neither bound
        // (depth) is left out. The field "width" is labelled "Length (L)".
        QCOMPARE(find<QLabel>("sinash-ranges")->text(), "Length (L): 100–400 mm · Height (H): …–500 mm");
    }

    void fieldErrors() {
        show();
        env->takeUpModule();
        // A 422 validation answer maps its "parameters_mm.width" entry to the width field's error
        // label and also lists it in the general error box.
        server().on(
            "POST", previewPath,
            FakeResponse::json(object(R"({"error": {"code": "VALIDATION_FAILED", "message": "Bad size",
                        "fields": {"parameters_mm.width": ["Too wide"]}}})"),
                               422));
        ctl().width()->setText("9999");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
        QCOMPARE(find<QLabel>("sinash-dim-width-error")->text(), "Too wide");
        QVERIFY(shown("sinash-error"));
        QCOMPARE(find<QLabel>("sinash-error-fields")->text(), "parameters_mm.width: Too wide");
        QVERIFY(!find("sinash-retry")); // only a network failure offers a retry
        // An own check names the field alone: the general text.
        ctl().width()->setText("abc");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
        QCOMPARE(find<QLabel>("sinash-dim-width-error")->text(),
                 "Invalid length or outside the allowed range");
        ctl().quantity()->setText("0");
        env->fireDebounce();
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
        // A run of 0 fails the positive-whole-number rule for quantity.
        QCOMPARE(find<QLabel>("sinash-quantity-error")->text(), "Run must be a positive whole number");
    }

    void modeShowsPlanFields() {
        show();
        env->takeUpModule();
        QCoreApplication::processEvents();
        QVERIFY(!find("sinash-setup"));
        // Mode buttons are named after the mode value; switching to the production plan adds the
        // setup and allowance fields.
        QTest::mouseClick(find<QPushButton>("sinash-mode-production_plan"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(ctl().mode(), "production_plan");
        QVERIFY(find("sinash-setup"));
        QVERIFY(find("sinash-allowance"));
    }

    void materialPickers() {
        // The first material's name is a per-language object and the second's a plain string. The
        // second has "density" and no "gsm", yet its item shows 120 g/m².
        server().on("GET", "/v1/catalog", FakeResponse::data(object(R"({"materials": [
            {"id": 5, "category_id": 2, "name": {"en": "Board 300"}, "gsm": 300, "width_mm": 700, "height_mm": 1000},
            {"id": 6, "category_id": 3, "name": "Kraft", "density": 120}], "material_categories": [{"id": 2, "name": "Boards"}, {"id": 3, "name": "Paper"}]})")));
        awaitTask(ctl().loadMaterials());
        show();
        env->takeUpModule();
        QCoreApplication::processEvents();
        // The combo's name encodes role, category and material id, with "null" where unset. A new
        // name after `setMaterial` therefore shows the picker was rebuilt.
        QComboBox* mat = find<QComboBox>("sinash-mat-board-null-null");
        QVERIFY(mat);
        // Item 0 is the manual entry; the catalogue materials follow from index 1.
        QCOMPARE(mat->currentText(), "Enter manually (test value)");
        QCOMPARE(mat->itemText(1), "Board 300 · 300 g/m² · 700×1 000");
        QCOMPARE(mat->itemText(2), "Kraft · 120 g/m²");
        ctl().setMaterial("board", 5);
        QCoreApplication::processEvents();
        QVERIFY(find<QComboBox>("sinash-mat-board-null-5"));
        QCOMPARE(find<QLineEdit>("sinash-gsm-board")->text(), "300");
        QVERIFY(!shown("sinash-test-board"));
        ctl().role("board")->gsm->setText("310");
        QCoreApplication::processEvents();
        // Typing a gsm over the chosen material's value brings up the test-value marker.
        QVERIFY(shown("sinash-test-board")); // typed over the chosen material
        // A material outside the chosen category shows the manual entry.
        ctl().setMaterialCategory("board", QStringLiteral("3"));
        QCoreApplication::processEvents();
        // Material 5 belongs to category 2, so filtering by category 3 leaves it unlisted and the
        // picker falls back to manual entry, while the id stays in the name.
        QCOMPARE(find<QComboBox>("sinash-mat-board-3-5")->currentText(), "Enter manually (test value)");
        QVERIFY(find<QComboBox>("sinash-cat-board-3"));
    }

    void emptyRolesShowHint() {
        show();
        QList<QLabel*> labels = panel->findChildren<QLabel*>();
        int hints = 0;
        for (QLabel* l : labels)
            hints += l->text() == "Pick a ready module on the left or switch on “Plain sheet”";
        QVERIFY(hints >= 1);
        // With no module taken up, neither button can act.
        QVERIFY(!find<QPushButton>("sinash-save")->isEnabled());
        QVERIFY(!find<QPushButton>("sinash-use-in-order")->isEnabled());
    }

    void summaryCardsWrap() {
        show(1280);
        env->takeUpModule();
        measureWith(object(R"({"quantity": 1000, "per_product": {"net_mass_g": 12.5, "net_area_m2": 0.123456},
            "mass_balance": {"totals": {"good_product_substrate_g": 12500, "planned_input_g": 20000,
                                        "planned_nonproduct_g": 7500, "plan_residual_percent": 37.5}}})"));
        QCOMPARE(cardValue("sinash-card-product"), "1 000 pcs");
        QCOMPARE(cardValue("sinash-card-net"), "12 500 g (12.5 kg)");
        QCOMPARE(cardValue("sinash-card-sheets"), "3 sheets");
        QCOMPARE(cardValue("sinash-card-waste"), "7 500 g (7.5 kg)");
        QCOMPARE(find("sinash-mass-note")->findChild<QLabel*>()->text(),
                 "ⓘ Calculated paper/board mass: 12 500 g; varnish, ink, glue and other coatings are not "
                 "included");
        QWidget* cards = find("sinash-cards");
        QVERIFY(cards);
        // With no parent, the wrapper takes ownership and frees the cards at the end of the test.
        cards->setParent(nullptr); // on its own, so that no layout sets its width
        std::unique_ptr<QWidget> owned(cards);
        cards->show();
        // Sizing by `heightForWidth` gives the wrapping layout the height it asks for at that
        // width.
        cards->resize(760, cards->heightForWidth(760));
        QCoreApplication::processEvents();
        // At 760 px the cards are 184 px wide and all share one row; one pixel less pushes the
        // third card onto a second row.
        QCOMPARE(cards->findChild<QWidget*>("sinash-card-product")->width(), 184);
        QCOMPARE(cards->findChild<QWidget*>("sinash-card-waste")->y(),
                 cards->findChild<QWidget*>("sinash-card-product")->y());
        cards->resize(759, cards->heightForWidth(759));
        QCoreApplication::processEvents();
        QVERIFY(cards->findChild<QWidget*>("sinash-card-sheets")->y() >
                cards->findChild<QWidget*>("sinash-card-product")->y());
    }

    void doesNotFitCards() {
        show();
        env->takeUpModule();
        measureWith(object(
            R"({"errors": ["DOES_NOT_FIT"], "mass_balance": {"totals": {"planned_nonproduct_g": 10}}})"));
        // A DOES_NOT_FIT error replaces the sheet count with a red "Does not fit".
        QCOMPARE(cardValue("sinash-card-sheets"), "Does not fit");
        QCOMPARE(
            find("sinash-card-sheets")->findChild<QLabel*>("value")->palette().color(QPalette::WindowText),
            QColor(0xDC, 0x26, 0x26));
        // When the layout does not fit, the waste card shows a dash even though
        // planned_nonproduct_g is given.
        QCOMPARE(cardValue("sinash-card-waste"), "—");
    }

    void warningPills() {
        show();
        env->takeUpModule();
        measureWith(object(R"({"warnings": ["SHEET_MISSING: enter a sheet", "ODD_CODE: whatever",
            "WEIGHT_EXCLUDES_INK_VARNISH_GLUE"], "validity": "estimated"})"));
        QStringList texts;
        for (Pill* p : find("sinash-pills")->findChildren<Pill*>())
            texts << p->text();
        QCOMPARE(texts,
                 QStringList({"Sheet size not entered", "ODD_CODE: whatever", "Estimated calculation"}));
        // "estimated" alone draws no pill block.
        measureWith(object(R"({"warnings": [], "validity": "estimated"})"));
        QVERIFY(!find("sinash-pills"));
    }

    void tables() {
        show();
        env->takeUpModule();
        measureWith(object(
            R"({"quantity": 100, "components": [{"id": "body", "name": "Body", "bbox_mm": {"w": 250.5, "h": 300},
            "quantity_per_product": 2, "required_pieces": 200, "gsm": 300, "gsm_source": "test"}],
            "layout_groups": [{"component_id": "body", "fits": true, "per_sheet": 4, "total_sheets": 55,
                "productive_sheets": 50, "layout": {"sheet_mm": {"w": 700, "h": 1000}, "usable_mm": {"w": 680, "h": 980},
                "nx": 2, "ny": 2, "rotation_deg": 90, "fits": true}},
              {"component_id": "lid", "fits": false}]})"));
        auto* pieces = find("sinash-components-table")->findChild<QTableWidget*>("table");
        // Column 1 gives the bounding box in mm with its cm conversion (250.5 mm → 25.05 cm).
        QCOMPARE(pieces->item(0, 1)->text(), "250.5×300 mm (25.05×30 cm)");
        QCOMPARE(pieces->item(0, 4)->text(), "300 g/m² (test value)");
        // Per-product count × run = required pieces: 2 × 100 = 200.
        QCOMPARE(pieces->item(0, 6)->text(), "2 × 100 = 200");
        QCOMPARE(pieces->item(0, 7)->text(), "—");
        auto* sheets = find("sinash-sheets-table")->findChild<QTableWidget*>("table");
        QCOMPARE(sheets->item(0, 3)->text(), "2 × 2 (90°)");
        // Setup and reserve are absent in this answer and shown as 0, so 55 = 50 + 0 + 0.
        QCOMPARE(sheets->item(0, 5)->text(), "55 sheets = 50 productive + 0 setup + 0 reserve");
        // A group with no matching component shows its raw component id, and a non-fitting group
        // shows "Does not fit" with 0 and dashes.
        QCOMPARE(sheets->item(1, 0)->text(), "lid");
        QCOMPARE(sheets->item(1, 1)->text(), "Does not fit");
        QCOMPARE(sheets->item(1, 4)->text(), "0");
        QCOMPARE(sheets->item(1, 9)->text(), "—");
    }

    void groupChipsAndReset() {
        show();
        env->takeUpModule();
        measureWith(object(R"({"layout_groups": [{"component_id": "a", "fits": true}]})"));
        // A single layout group draws no chip row.
        QVERIFY(!find("sinash-group-chips"));
        measureWith(object(R"({"components": [{"id": "a", "name": "Body"}, {"id": "b", "name": "Lid"}],
            "layout_groups": [{"component_id": "a", "fits": true}, {"component_id": "b", "fits": true},
                              {"component_id": "c", "fits": true}]})"));
        QCOMPARE(find<QPushButton>("sinash-group-1")->text(), "Lid");
        // A chip takes the component's name, or the group's id when no component matches ("c").
        QCOMPARE(find<QPushButton>("sinash-group-2")->text(), "c");
        QTest::mouseClick(find<QPushButton>("sinash-group-2"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(panel->selectedGroup(), 2);
        measureWith(object(R"({"layout_groups": [{"component_id": "a", "fits": true}]})"));
        // When the groups shrink to one, the selection returns to the first group and the chips go
        // away.
        QCOMPARE(panel->selectedGroup(), 0);
        QVERIFY(!find("sinash-group-chips"));
    }

    void drawingFallbacks() {
        show();
        // A revision before any result: its first component's outline.
        QJsonObject rev = revisionJson(11);
        rev["components"] =
            QJsonArray{object(R"({"id": "body", "outline": {"outer": [[0,0],[10,0],[10,10]]}})")};
        server().on("GET", revisionPath(7, 11), FakeResponse::data(rev));
        // The preview never answers, so the spinner stays while the revision's first outline is
        // drawn.
        server().on("POST", previewPath, FakeResponse::hang());
        awaitTask(ctl().useModule(moduleRecord(7, 11)));
        QCoreApplication::processEvents();
        QVERIFY(find("sinash-outline-view"));
        QVERIFY(find("sinash-spinner")); // the first measurement runs
        // A layout that does not fit.
        env->ctl = std::make_unique<MeasurementController>(env->client);
        panel = std::make_unique<MeasurementPanel>(env->ctl.get(), [] {});
        show();
        env->takeUpModule();
        measureWith(object(R"({"layout_groups": [{"component_id": "body", "fits": false,
            "layout": {"sheet_mm": {"w": 700, "h": 1000}, "fits": false}}]})"));
        QVERIFY(find("sinash-does-not-fit"));
        QVERIFY(!find("sinash-layout-line"));
        // A layout that does not fit shows the no-fit view and no layout line, but the legend
        // stays.
        QVERIFY(panel->findChild<LayoutLegend*>());
        // A fitting one with the layout line.
        measureWith(object(R"({"layout_groups": [{"component_id": "body", "fits": true, "per_sheet": 6,
            "layout": {"sheet_mm": {"w": 700, "h": 1000}, "fits": true, "nx": 3, "ny": 2}}]})"));
        QVERIFY(find("sinash-sheet-view"));
        // The line is built from nx, ny and per_sheet; rotation is absent and read as 0°.
        QCOMPARE(find<QLabel>("sinash-layout-line")->text(), "3 × 2 = 6 pcs, rotation 0°");
        // Plain sheet before any result: the no-contour message.
        ctl().useSimpleSheet();
        QCoreApplication::processEvents();
        // A plain sheet has no contour to draw before a result arrives.
        QVERIFY(find("sinash-no-outline"));
    }

    void staleOfflineResult() {
        show();
        env->takeUpModule();
        // A dropped connection simulates a network failure.
        server().on("POST", previewPath, FakeResponse::drop());
        ctl().width()->setText("130");
        QCoreApplication::processEvents();
        // The veil appears as soon as the input changes, before the debounced request is sent.
        QVERIFY(find("sinash-veil")); // loading over an older result
        env->fireDebounce();
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
        // After the network failure the older result stays with a stale chip instead of an error
        // panel.
        QVERIFY(!find("sinash-error"));
        QList<QLabel*> chipTexts =
            find("sinash-results")->findChild<QWidget*>("sinash-stale")->findChildren<QLabel*>();
        QCOMPARE(chipTexts.last()->text(), "Offline — result is stale");
    }

    void saveAndUseInOrder() {
        show();
        env->takeUpModule();
        QCoreApplication::processEvents();
        QPushButton* save = find<QPushButton>("sinash-save");
        QVERIFY(save->isEnabled());
        QVERIFY(find<QPushButton>("sinash-use-in-order")->isEnabled());
        QTest::mouseClick(find<QPushButton>("sinash-use-in-order"), Qt::LeftButton);
        QCOMPARE(useCalls, 1);
        server().on("POST", savePath, FakeResponse::error(409, "CONFLICT", "Saved elsewhere"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
        // A 409 on save leaves the button enabled again for a retry.
        QVERIFY(find<QPushButton>("sinash-save")->isEnabled()); // enabled again after the failure
        server().on("POST", savePath,
                    FakeResponse::data(object(R"({"id": 41, "result": {"input_hash": "h1"}})")));
        QTest::mouseClick(find<QPushButton>("sinash-save"), Qt::LeftButton);
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
        // The id from a successful save is shown on the button.
        QCOMPARE(find<QPushButton>("sinash-save")->text(), "✓ Saved calculation #41");
        // Plain sheet: no use in an order even with a fresh result.
        ctl().useSimpleSheet();
        ctl().width()->setText("700");
        ctl().height()->setText("1000");
        server().on("POST", previewPath, FakeResponse::data(resultJson("s1")));
        env->fireDebounce();
        QVERIFY(env->settle());
        QCoreApplication::processEvents();
        QVERIFY(find<QPushButton>("sinash-save")->isEnabled());
        // A plain sheet can be saved but not used in an order, even with a fresh result.
        QVERIFY(!find<QPushButton>("sinash-use-in-order")->isEnabled());
    }

    void revisionErrors() {
        show();
        // A 403 on loading the revision shows the error without a retry button, which is kept for
        // network failures.
        server().on("GET", revisionPath(7, 11), FakeResponse::error(403, "MODULE_NOT_APPROVED", "No"));
        awaitTask(ctl().useModule(moduleRecord(7, 11)));
        QCoreApplication::processEvents();
        QVERIFY(find("sinash-revision-error"));
        QVERIFY(!find("sinash-revision-retry"));
    }
};

QTEST_MAIN(MeasurementPanelTest)
#include "measurement_panel_test.moc"
