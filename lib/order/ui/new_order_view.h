/*
 * Declares the calculation form widget and the two painting widgets it uses. NewOrderView works
 * over a NewOrderViewState passed in at construction and keeps plain pointers to the labels,
 * inputs, lists and layouts that its private build and refresh methods create and update. Its
 * width decides whether the summary panel sits beside the sections, as reported by sideBySide().
 * SplitPreview paints a sheet cut into a grid of columns and rows. SheetLayoutWidget paints one
 * optional SheetLayout, and its height follows the width a layout gives it.
 */
#pragma once

#include "order/new_order_state.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;
class SheetLayoutWidget;
class SplitPreview;

// The calculation form (step two of the order wizard): the product section, the finishing section
// and the summary panel beside them (below them under 980 px), over the form's state.
class NewOrderView : public QWidget {
    Q_OBJECT
public:
    // The view does not take ownership of the state here, and state() hands back the pointer it
    // holds.
    explicit NewOrderView(NewOrderViewState* state, QWidget* parent = nullptr);

    NewOrderViewState* state() const { return state_; }
    // True while the summary panel stands beside the sections.
    bool sideBySide() const { return sideBySide_; }
    // Equals the 980 px that the class comment gives as the width where the summary panel moves
    // from below the sections to beside them.
    static constexpr int wideBreakpoint = 980;
    static constexpr int summaryWidth = 360;

    // Runs the extra-charge dialog and applies its result.
    void addExtraDialog();

protected:
    // Overridden so the view reacts to its own width, which decides whether the summary panel is
    // placed beside the sections.
    void resizeEvent(QResizeEvent* event) override;

private:
    using Field = NewOrderViewState::Field;
    void refresh();
    void refreshLayoutCard();
    void applyWidth(int width);
    QWidget* buildForm();
    QWidget* section(const QString& number, const QString& title, QWidget* child);
    QWidget* field(const QString& caption, QWidget* child);
    // Returns a line edit tied to one Field of the state; the objectName argument gives the input
    // a lookup name.
    QLineEdit* textInput(Field field, const QString& objectName);
    QWidget* buildProductSection();
    QWidget* buildDivisionRow();
    QWidget* buildPartCard();
    QWidget* buildLayoutCard();
    QWidget* buildFinishingSection();
    QWidget* buildSummary();
    void rebuildCombos();
    void rebuildDims();
    void rebuildBanner();
    void rebuildExtras();
    void rebuildFinishing();
    void refreshPartCard();
    void refreshSummary();
    QString dimError(const QString& name) const;

    NewOrderViewState* state_;
    QTimer* refreshTimer_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QBoxLayout* contentLayout_ = nullptr;
    QWidget* summary_ = nullptr;
    bool sideBySide_ = false;

    // A QMap keeps one key per Field, so each form field maps to at most one line edit.
    QMap<Field, QLineEdit*> inputs_;
    QComboBox* categoryBox_ = nullptr;
    QComboBox* materialBox_ = nullptr;
    QList<QPushButton*> divisionChips_;
    QPushButton* manualToggle_ = nullptr;
    SplitPreview* divisionPreview_ = nullptr;
    QWidget* cutRow_ = nullptr;
    QWidget* banner_ = nullptr;
    QVBoxLayout* bannerHost_ = nullptr;
    QHBoxLayout* dimsRow_ = nullptr;
    QWidget* dimsHost_ = nullptr;
    // These QString members sit beside the matching rebuild methods for dimensions, combos and
    // finishing.
    QString dimsSignature_;
    QString combosSignature_;
    QString finishingSignature_;

    // Part card.
    SplitPreview* partPreview_ = nullptr;
    QLabel* partTitle_ = nullptr;
    QLabel* partValue_ = nullptr;
    QLabel* partInfo_ = nullptr;
    QPushButton* partAction_ = nullptr;

    // Layout card.
    SheetLayoutWidget* layoutView_ = nullptr;
    QLabel* layoutCount_ = nullptr;
    QLabel* layoutHint_ = nullptr;
    QCheckBox* optimizeBox_ = nullptr;

    // Finishing.
    QVBoxLayout* finishingList_ = nullptr;

    // Summary.
    QLabel* summaryTitle_ = nullptr;
    QLabel* lockedCaption_ = nullptr;
    QLabel* netLine_ = nullptr;
    QLabel* approxNote_ = nullptr;
    QProgressBar* priceBusy_ = nullptr;
    QLabel* priceState_ = nullptr;
    QVBoxLayout* breakdown_ = nullptr;
    QVBoxLayout* totals_ = nullptr;
    QWidget* profitRow_ = nullptr;
    QSlider* profitSlider_ = nullptr;
    QLabel* profitSliderLabel_ = nullptr;
    QLabel* summaryLine_ = nullptr;
    QVBoxLayout* lockedDims_ = nullptr;
    QWidget* lockedDimsHost_ = nullptr;
    QString lockedSignature_;
    // Keyed by name, so each locked dimension has at most one input and, in lockedErrors_, at most
    // one error label.
    QMap<QString, QLineEdit*> lockedInputs_;
    QMap<QString, QLabel*> lockedErrors_;
    QVBoxLayout* extrasList_ = nullptr;
    QWidget* extrasBlock_ = nullptr;
};

// A sheet drawn divided into a grid (only the ratio of the sheet's sides counts).
class SplitPreview : public QWidget {
    Q_OBJECT
public:
    explicit SplitPreview(QSize size, QWidget* parent = nullptr);
    // Takes the sheet's two sides and the grid's column and row counts.
    void setSplit(double sheetW, double sheetH, int cols, int rows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Sheet width and height; the class comment says only their ratio matters for drawing, and
    // both stay 0 until setSplit is called.
    double w_ = 0;
    double h_ = 0;
    int cols_ = 0;
    int rows_ = 0;
};

// One sheet layout drawn at the width it is given, keeping the sheet's aspect ratio.
class SheetLayoutWidget : public QWidget {
    Q_OBJECT
public:
    explicit SheetLayoutWidget(QWidget* parent = nullptr);
    void setLayoutToShow(std::optional<SheetLayout> layout);
    // Returning true makes Qt layouts ask heightForWidth for this widget, so its height follows
    // the width it is given.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Held through a pointer to const, so the widget can draw the layout but cannot change it.
    std::shared_ptr<const SheetLayout> layout_;
};
