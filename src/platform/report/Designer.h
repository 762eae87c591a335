#pragma once
// The report designer: a modal dialog in which a user places labels, fields,
// expressions, lines, boxes and images on the bands of a report, moves and sizes
// them with the mouse, sets their properties, sizes the bands and saves. It edits
// its own copy of the model only, and asks each item for its own property rows
// rather than testing its kind; "保存" hands the model to the caller through
// saved(), and the caller stores it.
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QDialog>
#include <QHash>

#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QGraphicsItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QWidget;

namespace zx::report {

class Designer : public QDialog {
    Q_OBJECT
public:
    // Scene units per millimetre.
    static constexpr double kScale = 4.0;

    Designer(const Report& report, const PipelineSet& pipelines, QWidget* parent = nullptr);
    ~Designer() override;

    // The report as edited so far.
    const Report& report() const { return m_report; }
    // True once the user (or save()) has saved.
    bool isSaved() const { return m_saved; }

    // Adds an item of `kind` ("label", "field", "expression", "line", "box", "image")
    // to band `band` (made when missing) and selects it. An empty geometry places it
    // at the band's top-left with the kind's usual size. Returns the new item.
    ReportItem* addItem(const QString& kind, BandType band, const QRectF& geometry = QRectF());
    void selectItem(ReportItem* item); // nullptr clears the selection
    ReportItem* selectedItem() const;
    // Moves (top-left, mm within its band) or sizes an item, kept inside its band.
    void moveItem(ReportItem* item, const QPointF& topLeft);
    void resizeItem(ReportItem* item, const QSizeF& size);
    void deleteSelected();
    // The band of that type gets `height` mm (made when missing).
    void setBandHeight(BandType band, double height);
    void removeBand(BandType band);
    // The band new items go to.
    void setCurrentBand(BandType band);
    BandType currentBand() const { return m_currentBand; }

    // Stores nothing itself: emits saved() with the template stream. False, with the
    // fault shown, when an expression does not parse or names a function, pipeline or
    // field the report lacks.
    bool save();
    // True when the report differs from what was last saved (or opened).
    bool isModified() const;

    // Closing with unsaved changes asks whether to save them first; cancelling the
    // question keeps the designer open.
    void done(int result) override;

    QGraphicsScene* scene() const { return m_scene; }
    QGraphicsView* view() const { return m_view; }
    // The scene face of a model item (nullptr when none).
    QGraphicsItem* faceOf(const ReportItem* item) const;
    // The property editors, by object name (tests drive them like a user).
    QWidget* editor(const QString& objectName) const;

signals:
    void saved(const QByteArray& templateXml);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ItemFace;
    friend class BandSizer;

    void buildUi();
    // The property panel, a group of rows at a time.
    void buildPropertyPanel(QWidget* panel);
    QWidget* buildItemBox(QWidget* panel);
    void buildTextRows();
    void buildBindingRows();
    void buildGeometryRows();
    void buildFontRows();
    void buildFormatRows();
    void buildLineRows();
    void buildImageRows();
    QWidget* buildBandBox(QWidget* panel);
    QWidget* buildPageBox(QWidget* panel);
    // A row shown for the items whose kind has `group`.
    void addGroupRow(PropertyGroup group, const QString& label, QWidget* editor);
    void rebuildScene();
    void scheduleRebuild();
    // Zooms the page to the view's width, so that a whole line of the report shows.
    void fitPageWidth();
    void updateCaptions();
    QRectF bandArea(BandType band) const; // scene rectangle of the band's body
    QRectF clampedGeometry(const ReportItem& item, const QRectF& wanted) const;

    // From the faces.
    void faceMoved(ReportItem* item, const QPointF& scenePos);
    void faceResized(ReportItem* item, const QSizeF& sceneSize);
    void bandDragged(BandType band, double newHeightMm);
    void sceneSelectionChanged();

    // The property panel.
    void showProperties();
    void applyProperties();
    void showFault(const ReportItem& item); // why the item could not print, or nothing
    void showBandProperties();
    void applyBandProperties();
    void showPageProperties();
    void applyPageProperties();
    void fillFieldList();

    Report m_report;
    const PipelineSet& m_pipelines;
    bool m_saved = false;
    QByteArray m_savedXml; // the report as last saved or opened
    bool m_updating = false;
    bool m_rebuildPending = false;
    BandType m_currentBand = BandType::Detail;
    ReportItem* m_selected = nullptr;

    QGraphicsScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;
    QHash<const ReportItem*, QGraphicsItem*> m_faces;
    QHash<int, QRectF> m_bandAreas; // by band type
    QHash<int, QGraphicsRectItem*> m_captions;

    // Item properties.
    QWidget* m_itemBox = nullptr;
    QLabel* m_kind = nullptr;
    QLineEdit* m_text = nullptr;
    QComboBox* m_functions = nullptr;
    QLabel* m_exprError = nullptr;
    QComboBox* m_pipeline = nullptr;
    QComboBox* m_field = nullptr;
    QComboBox* m_aggregate = nullptr;
    QDoubleSpinBox* m_x = nullptr;
    QDoubleSpinBox* m_y = nullptr;
    QDoubleSpinBox* m_w = nullptr;
    QDoubleSpinBox* m_h = nullptr;
    QFontComboBox* m_font = nullptr;
    QDoubleSpinBox* m_fontSize = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QComboBox* m_hAlign = nullptr;
    QComboBox* m_vAlign = nullptr;
    QLineEdit* m_format = nullptr;
    QCheckBox* m_wrap = nullptr;
    QComboBox* m_orientation = nullptr;
    QDoubleSpinBox* m_pen = nullptr;
    QFormLayout* m_itemForm = nullptr;
    std::vector<std::pair<PropertyGroup, QWidget*>> m_groupRows; // in the panel's order

    // Band properties.
    QComboBox* m_band = nullptr;
    QCheckBox* m_bandUsed = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QComboBox* m_bandPipeline = nullptr;
    QCheckBox* m_bandReprint = nullptr;

    // Page properties.
    QLineEdit* m_docName = nullptr;
    QDoubleSpinBox* m_paperW = nullptr;
    QDoubleSpinBox* m_paperH = nullptr;
    QComboBox* m_pageOrientation = nullptr;
    QDoubleSpinBox* m_margins[4] = {};
};

} // namespace zx::report
