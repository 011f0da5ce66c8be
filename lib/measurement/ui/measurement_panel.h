#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace measurement {

class MeasurementController;

// The working area of the measurement workspace: the inputs of a measurement, the server's answer
// and its drawings. It keeps no measurement state: every field edits one of the controller's
// inputs, every switch calls one controller operation, and the views follow the controller.
// From 1000 px on the drawing and the result stand left of the inputs; below, three tabs.
class MeasurementPanel : public QWidget {
    Q_OBJECT
public:
    MeasurementPanel(MeasurementController* controller, std::function<void()> onUseInOrder,
                     QWidget* parent = nullptr);
    ~MeasurementPanel() override;

    enum class Frame { wide, tabs };
    Frame frame() const { return frame_; }
    int tabIndex() const { return tab_; }
    void setTabIndex(int index);
    // 0: two-dimensional outline, 1: sheet layout.
    int view() const { return view_; }
    int selectedGroup() const { return group_; }
    // The width of the input column in the wide frame.
    int inputColumnWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Inputs;
    void onChanged();
    void applyFrame(Frame frame);
    void rebuildInputs();
    void syncInputs();
    void rebuildResults();
    void rebuildDrawing();
    QString inputShape() const;
    QWidget* buildResults();
    QWidget* buildDrawing(int drawingHeight);
    QWidget* sectionCard(const QString& title, QWidget* content);
    QWidget* errorBox();
    QWidget* revisionErrorBox();
    void save();

    QPointer<MeasurementController> c_;
    std::function<void()> onUseInOrder_;
    Frame frame_ = Frame::wide;
    int tab_ = 0;
    int view_ = 1;
    int group_ = 0;
    bool detailsOpen_ = false;

    // The three parts; their contents are rebuilt, the hosts stay.
    QWidget* drawingHost_;
    QWidget* resultsHost_;
    QWidget* inputsHost_;
    QWidget* drawingContent_ = nullptr;
    QWidget* resultsContent_ = nullptr;
    QWidget* inputsContent_ = nullptr;
    QString inputShape_;
    Inputs* inputs_ = nullptr;

    // Wide frame.
    QWidget* wide_;
    QScrollArea* centerScroll_;
    QVBoxLayout* centerLayout_;
    QScrollArea* inputScroll_;
    // Tabbed frame.
    QWidget* tabbed_;
    QList<QPushButton*> tabButtons_;
    QStackedWidget* pages_;
    QList<QScrollArea*> pageScrolls_;
};

} // namespace measurement
