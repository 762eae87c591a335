/*
 * Runs a modal dialog that edits a private copy of a Report, drawn in a QGraphicsScene. Each band
 * appears as a caption strip over a white body, stacked downward, with one ItemFace per item and
 * one BandSizer on each band's bottom edge; a property panel sits on the right. Drags on faces
 * come back through faceMoved, faceResized and bandDragged, and panel edits come back through the
 * apply* methods; both write into m_report and then either sync one face or rebuild the whole
 * scene. The show* methods refill the panel while m_updating is set, so the editors' change
 * signals do not write the values straight back. Saving validates every item, records the XML as
 * the new baseline and emits it, and done() asks before closing over unsaved changes.
 */
#include "platform/report/Designer.h"

#include "platform/report/FunctionRegistry.h"
#include "platform/report/ReportError.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>

namespace zx::report {

namespace {

// Fixed scene-unit sizes, not multiplied by kScale: a band's layout takes kStrip + height*kScale +
// kGap vertically.
constexpr double kStrip = 16;   // caption strip above each band (scene units)
constexpr double kGap = 6;      // space between bands
constexpr double kHandle = 6;   // size of the resize handle

// Rounds to one decimal place, in millimetres wherever it is used: 12.34 becomes round(123.4)/10 =
// 12.3.
double tenth(double v) { return std::round(v * 10) / 10; }

} // namespace

// The designer's face of one report item: drawn by the item's own paintDesign,
// moved with the mouse, sized by its bottom-right handle.
class ItemFace : public QGraphicsRectItem {
public:
    // Position and size come from the model through sync() at once, so the face is placed
    // correctly before it is added to the scene.
    ItemFace(Designer* d, ReportItem* item) : m_d(d), m_item(item)
    {
        // ItemSendsGeometryChanges is needed so that itemChange receives the position changes used
        // for clamping and for writing back to the model.
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        // Above band bodies and captions (default z 0) and below band sizers (z 3), so a click on
        // an item reaches its face and a click on a band's bottom edge reaches the sizer.
        setZValue(2);
        sync();
    }

    ReportItem* item() const { return m_item; }

    // Places the face from the model: scene position = band area top-left + item top-left in mm *
    // kScale. Example: with kScale 4 and an item at (10, 2) in a band whose area starts at (0,
    // 16), the face sits at (40, 24).
    void sync()
    {
        // While m_syncing is set, itemChange neither clamps the position nor reports it back
        // through faceMoved, so model-driven moves do not loop.
        m_syncing = true;
        const Band* band = m_d->m_report.bandOf(m_item);
        // An item without a band gets an empty area, so its position is measured from the scene
        // origin.
        const QRectF area = band ? m_d->bandArea(band->type()) : QRectF();
        prepareGeometryChange();
        setPos(area.topLeft() + m_item->geometry.topLeft() * Designer::kScale);
        // The 2-unit minimum keeps a zero-width or zero-height item (such as a line) clickable and
        // visible.
        setRect(0, 0, qMax(2.0, m_item->geometry.width() * Designer::kScale),
                qMax(2.0, m_item->geometry.height() * Designer::kScale));
        m_syncing = false;
        update();
    }

protected:
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->save();
        // Clipping one unit beyond the rectangle keeps the item's own design drawing from spilling
        // over neighbouring items while leaving room for the outline.
        p->setClipRect(rect().adjusted(-1, -1, 1, 1));
        m_item->paintDesign(*p, rect(), Designer::kScale);
        p->restore();
        const bool sel = isSelected();
        // Pen width 0 is cosmetic, so the outline stays one pixel wide at any view zoom.
        p->setPen(QPen(sel ? QColor(0, 120, 215) : QColor(170, 170, 170), 0, sel ? Qt::SolidLine : Qt::DotLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect());
        if (sel)
            p->fillRect(handle(), QColor(0, 120, 215));
    }

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        // Clamps a proposed position so the face stays inside its band's area. Example: area
        // 0..100 wide, face 30 wide, drag to x 90 gives x 70. The qMax keeps the upper bound at
        // least the lower one when the face is wider than the area.
        if (change == ItemPositionChange && !m_syncing) {
            const Band* band = m_d->m_report.bandOf(m_item);
            if (band) {
                const QRectF area = m_d->bandArea(band->type());
                QPointF p = value.toPointF();
                p.setX(qBound(area.left(), p.x(), qMax(area.left(), area.right() - rect().width())));
                p.setY(qBound(area.top(), p.y(), qMax(area.top(), area.bottom() - rect().height())));
                return p;
            }
        }
        // Each position change the user causes (not one made by sync) is written to the model in
        // mm.
        if (change == ItemPositionHasChanged && !m_syncing)
            m_d->faceMoved(m_item, pos());
        return QGraphicsRectItem::itemChange(change, value);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        // The handle works only on a selected face; accepting the press without calling the base
        // class keeps the drag from also moving the item.
        if (isSelected() && handle().contains(e->pos())) {
            m_resizing = true;
            e->accept();
            return;
        }
        QGraphicsRectItem::mousePressEvent(e);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (m_resizing) {
            // The rectangle starts at the local origin, so the cursor's local position is the new
            // size in scene units; faceResized converts it to mm and clamps it.
            m_d->faceResized(m_item, QSizeF(e->pos().x(), e->pos().y()));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        m_resizing = false;
        QGraphicsRectItem::mouseReleaseEvent(e);
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        // Diagonal-resize cursor over the handle of a selected face, move cursor everywhere else
        // on the face.
        setCursor(isSelected() && handle().contains(e->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

private:
    // A kHandle-square at the inside bottom-right corner of the face rectangle.
    QRectF handle() const { return QRectF(rect().bottomRight() - QPointF(kHandle, kHandle), QSizeF(kHandle, kHandle)); }

    Designer* m_d;
    ReportItem* m_item;
    // Set only inside sync(); it tells itemChange to let model-driven moves through unchanged.
    bool m_syncing = false;
    // True from a press on the handle until release; while set, mouse moves resize instead of
    // move.
    bool m_resizing = false;
};

// The bottom edge of a band: dragged up or down, it sets the band's height.
class BandSizer : public QGraphicsRectItem {
public:
    // The strip is 6 units tall, centred on the band's bottom edge, so the item's y position
    // equals the edge being dragged.
    BandSizer(Designer* d, BandType type, const QRectF& area) : m_d(d), m_type(type), m_area(area)
    {
        setRect(0, -3, area.width(), 6);
        setPos(area.left(), area.bottom());
        setPen(Qt::NoPen);
        setBrush(QColor(0, 0, 0, 20));
        setCursor(Qt::SizeVerCursor);
        setFlags(ItemIsMovable | ItemSendsGeometryChanges);
        setZValue(3);
    }

protected:
    // x is pinned to the band's left edge so only vertical drags count, and y cannot go above the
    // band's top, so the height never goes negative.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemPositionChange) {
            QPointF p = value.toPointF();
            p.setX(m_area.left());
            p.setY(qMax(m_area.top(), p.y()));
            return p;
        }
        return QGraphicsRectItem::itemChange(change, value);
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsRectItem::mouseReleaseEvent(e);
        // The new height in mm is the edge's offset from the band top divided by kScale.
        // bandDragged defers the rebuild because that rebuild will delete this sizer.
        m_d->bandDragged(m_type, (pos().y() - m_area.top()) / Designer::kScale);
    }

private:
    Designer* m_d;
    BandType m_type;
    // The band area at creation time; it stays valid because every layout change rebuilds the
    // scene and makes new sizers.
    QRectF m_area;
};

namespace {

// A band's caption strip or body: a click makes it the band new items go to.
class BandFace : public QGraphicsRectItem {
public:
    // Used for both the caption strip and the body of each band; the callback makes that band the
    // current one.
    BandFace(const QRectF& r, std::function<void()> clicked) : QGraphicsRectItem(r), m_clicked(std::move(clicked)) {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        // Clicking empty band space drops any item selection before the band becomes current.
        if (scene())
            scene()->clearSelection();
        m_clicked();
        // Accepting makes this face the press's receiver, so the event goes no further.
        e->accept();
    }

private:
    std::function<void()> m_clicked;
};

// Builds a millimetre spin box from 0 to max in 0.5 mm steps with one decimal place. With keyboard
// tracking off, valueChanged fires on Enter or focus loss rather than on every keystroke, so
// applies run on finished values.
QDoubleSpinBox* mmSpin(double max, const QString& name)
{
    auto* s = new QDoubleSpinBox;
    s->setObjectName(name);
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

} // namespace

// m_report is copied from the caller's report; nothing is written back except through the saved
// signal.
Designer::Designer(const Report& report, const PipelineSet& pipelines, QWidget* parent)
    : QDialog(parent), m_report(report), m_pipelines(pipelines)
{
    setWindowTitle(QStringLiteral("报表设计"));
    setModal(true);
    // The pipeline DTtable is bound to the detail band only when the pipeline set contains one by
    // that name.
    if (m_report.bands().empty()) {
        // A new report starts with the bands most reports use.
        m_report.ensureBand(BandType::Title, 15);
        m_report.ensureBand(BandType::Header, 8);
        Band& detail = m_report.ensureBand(BandType::Detail, 6);
        if (m_pipelines.find(QStringLiteral("DTtable")))
            detail.pipeline = QStringLiteral("DTtable");
        m_report.ensureBand(BandType::Summary, 10);
    }
    // If the default current band does not exist, the first existing band becomes current; with no
    // bands at all, it stays unchanged.
    if (!m_report.band(m_currentBand) && !m_report.bands().empty())
        m_currentBand = m_report.bands().front()->type();
    // The baseline for isModified: it is taken after the default bands are added, so a new report
    // that is only opened counts as unmodified.
    m_savedXml = m_report.toXml();
    // The scene and editors must exist before rebuildScene and the show* methods touch them.
    buildUi();
    rebuildScene();
    showBandProperties();
    showPageProperties();
    showProperties();
    resize(1100, 720);
}

Designer::~Designer()
{
    // The scene clears its selection while it is destroyed: the panel must not hear it.
    m_scene->disconnect(this);
}

void Designer::buildUi()
{
    // Layout: toolbar on top, with a splitter below holding the scene view on the left and a
    // scrollable property panel on the right.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    root->addWidget(tools);

    // One add action per item kind; a throwaway item of that kind supplies the button text, and
    // the object name add_<kind> lets editor-style lookups find it.
    for (const QString& kind : itemKinds()) {
        QAction* act = tools->addAction(createItem(kind)->title());
        act->setObjectName(QStringLiteral("add_") + kind);
        // New items go to whichever band is current when the action fires, not the one current
        // when the action was built.
        connect(act, &QAction::triggered, this, [this, kind] { addItem(kind, m_currentBand); });
    }
    tools->addSeparator();
    QAction* del = tools->addAction(QStringLiteral("删除"));
    connect(del, &QAction::triggered, this, &Designer::deleteSelected);
    tools->addSeparator();
    QAction* saveAct = tools->addAction(QStringLiteral("保存"));
    connect(saveAct, &QAction::triggered, this, [this] { save(); });
    QAction* closeAct = tools->addAction(QStringLiteral("关闭"));
    // Closing goes through done(), which offers to save a modified report first.
    connect(closeAct, &QAction::triggered, this, [this] { done(Rejected); });
    auto* delKey = new QShortcut(QKeySequence::Delete, this);
    connect(delKey, &QShortcut::activated, this, &Designer::deleteSelected);

    auto* split = new QSplitter(this);
    root->addWidget(split, 1);
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QColor(225, 225, 225));
    // Clicks and rubber-band selection in the scene reach the panel through this connection;
    // m_updating mutes it during programmatic changes.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &Designer::sceneSelectionChanged);
    m_view = new QGraphicsView(m_scene, split);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setRenderHint(QPainter::Antialiasing);
    // A fixed scroll bar keeps the width steady while the page is zoomed to it.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Viewport resizes arrive in eventFilter, which refits the page to the new width.
    m_view->viewport()->installEventFilter(this);

    auto* scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    auto* panel = new QWidget;
    buildPropertyPanel(panel);
    scroll->setWidget(panel);
    split->setStretchFactor(0, 1);
    // Initial sizes only; stretch factor 1 on the view gives it any extra width when the dialog
    // grows.
    split->setSizes({780, 320});
}

// ---- Building the property panel ----

void Designer::buildPropertyPanel(QWidget* panel)
{
    auto* col = new QVBoxLayout(panel);
    col->addWidget(buildItemBox(panel));
    col->addWidget(buildBandBox(panel));
    col->addWidget(buildPageBox(panel));
    col->addStretch(1);
}

QWidget* Designer::buildItemBox(QWidget* panel)
{
    auto* itemBox = new QGroupBox(QStringLiteral("项目属性"), panel);
    m_itemBox = itemBox;
    m_itemForm = new QFormLayout(itemBox);
    m_kind = new QLabel;
    m_itemForm->addRow(QStringLiteral("类型"), m_kind);
    buildTextRows();
    buildBindingRows();
    buildGeometryRows();
    buildFontRows();
    buildFormatRows();
    buildLineRows();
    buildImageRows();
    return itemBox;
}

// Records which property group an editor row belongs to, so showProperties can show or hide the
// row by the selected item's kind. Rows added straight to m_itemForm, like the geometry rows, are
// not affected.
void Designer::addGroupRow(PropertyGroup group, const QString& label, QWidget* editor)
{
    m_itemForm->addRow(label, editor);
    m_groupRows.emplace_back(group, editor);
}

void Designer::buildTextRows()
{
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("text"));
    addGroupRow(PropertyGroup::Text, QStringLiteral("内容"), m_text);
    m_functions = new QComboBox;
    m_functions->setObjectName(QStringLiteral("functions"));
    addGroupRow(PropertyGroup::Functions, QStringLiteral("函数"), m_functions);
    m_exprError = new QLabel;
    m_exprError->setObjectName(QStringLiteral("exprError"));
    m_exprError->setWordWrap(true);
    m_exprError->setStyleSheet(QStringLiteral("color: #b00000"));
    addGroupRow(PropertyGroup::Functions, QString(), m_exprError);

    // Entries are added in the registry's order, each with its declaration as tooltip; the
    // placeholder inserted at index 0 afterwards shifts them, with their data, down by one.
    for (const QString& name : FunctionRegistry::instance().names()) {
        const ReportFunction* f = FunctionRegistry::instance().find(name);
        m_functions->addItem(name);
        m_functions->setItemData(m_functions->count() - 1, f ? f->declaration() : QString(), Qt::ToolTipRole);
    }
    m_functions->insertItem(0, QStringLiteral("(插入函数)"));
    m_functions->setCurrentIndex(0);

    // textEdited fires only for user edits, not for setText in showProperties, so filling the
    // panel does not apply.
    connect(m_text, &QLineEdit::textEdited, this, [this] { applyProperties(); });
    // Index 0 is the placeholder. Another choice inserts name() at the cursor, resets the combo so
    // the same function can be picked again, and applies the new text.
    connect(m_functions, &QComboBox::activated, this, [this](int i) {
        if (i <= 0 || !m_selected)
            return;
        m_text->insert(m_functions->itemText(i) + QStringLiteral("()"));
        m_functions->setCurrentIndex(0);
        applyProperties();
    });
}

void Designer::buildBindingRows()
{
    m_pipeline = new QComboBox;
    m_pipeline->setObjectName(QStringLiteral("pipeline"));
    m_pipeline->setEditable(true);
    m_pipeline->addItems(m_pipelines.names());
    addGroupRow(PropertyGroup::Binding, QStringLiteral("数据管道"), m_pipeline);
    m_field = new QComboBox;
    m_field->setObjectName(QStringLiteral("field"));
    m_field->setEditable(true);
    addGroupRow(PropertyGroup::Binding, QStringLiteral("字段"), m_field);
    m_aggregate = new QComboBox;
    m_aggregate->setObjectName(QStringLiteral("aggregate"));
    // The combo's index order is cast directly to Aggregate in applyProperties and set from
    // int(p.aggregate) in showProperties.
    m_aggregate->addItems({QStringLiteral("无"), QStringLiteral("合计"), QStringLiteral("计数")});
    addGroupRow(PropertyGroup::Binding, QStringLiteral("汇总"), m_aggregate);

    // A user change of pipeline refills the field list first, so the field combo offers that
    // pipeline's fields before the item is updated.
    connect(m_pipeline, &QComboBox::currentTextChanged, this, [this] {
        if (m_updating)
            return;
        fillFieldList();
        applyProperties();
    });
    connect(m_field, &QComboBox::currentTextChanged, this, [this] { applyProperties(); });
    connect(m_aggregate, &QComboBox::currentIndexChanged, this, [this] { applyProperties(); });
}

void Designer::buildGeometryRows()
{
    m_x = mmSpin(2000, QStringLiteral("x"));
    m_y = mmSpin(2000, QStringLiteral("y"));
    m_w = mmSpin(2000, QStringLiteral("w"));
    m_h = mmSpin(2000, QStringLiteral("h"));
    m_itemForm->addRow(QStringLiteral("左"), m_x);
    m_itemForm->addRow(QStringLiteral("上"), m_y);
    m_itemForm->addRow(QStringLiteral("宽"), m_w);
    m_itemForm->addRow(QStringLiteral("高"), m_h);
    // The geometry spin boxes are not grouped; showProperties shows them whenever an item is
    // selected.
    for (QDoubleSpinBox* s : {m_x, m_y, m_w, m_h})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { applyProperties(); });
}

void Designer::buildFontRows()
{
    m_font = new QFontComboBox;
    m_font->setObjectName(QStringLiteral("font"));
    addGroupRow(PropertyGroup::TextStyle, QStringLiteral("字体"), m_font);
    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    m_fontSize->setRange(4, 96);
    m_fontSize->setDecimals(1);
    m_fontSize->setKeyboardTracking(false);
    addGroupRow(PropertyGroup::TextStyle, QStringLiteral("字号"), m_fontSize);
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_bold->setObjectName(QStringLiteral("bold"));
    m_italic = new QCheckBox(QStringLiteral("斜体"));
    m_italic->setObjectName(QStringLiteral("italic"));
    auto* styleRow = new QWidget;
    auto* styleLay = new QHBoxLayout(styleRow);
    styleLay->setContentsMargins(0, 0, 0, 0);
    styleLay->addWidget(m_bold);
    styleLay->addWidget(m_italic);
    addGroupRow(PropertyGroup::TextStyle, QStringLiteral("字形"), styleRow);
    m_hAlign = new QComboBox;
    m_hAlign->setObjectName(QStringLiteral("hAlign"));
    // Each alignment combo stores the Qt flag as item data; applyProperties ORs the horizontal and
    // vertical data into one Qt::Alignment.
    m_hAlign->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft));
    m_hAlign->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter));
    m_hAlign->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight));
    addGroupRow(PropertyGroup::TextStyle, QStringLiteral("水平对齐"), m_hAlign);
    m_vAlign = new QComboBox;
    m_vAlign->setObjectName(QStringLiteral("vAlign"));
    m_vAlign->addItem(QStringLiteral("顶端"), int(Qt::AlignTop));
    m_vAlign->addItem(QStringLiteral("居中"), int(Qt::AlignVCenter));
    m_vAlign->addItem(QStringLiteral("底端"), int(Qt::AlignBottom));
    addGroupRow(PropertyGroup::TextStyle, QStringLiteral("垂直对齐"), m_vAlign);

    connect(m_font, &QFontComboBox::currentFontChanged, this, [this] { applyProperties(); });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this] { applyProperties(); });
    for (QCheckBox* c : {m_bold, m_italic})
        connect(c, &QCheckBox::toggled, this, [this] { applyProperties(); });
    for (QComboBox* c : {m_hAlign, m_vAlign})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { applyProperties(); });
}

void Designer::buildFormatRows()
{
    m_format = new QLineEdit;
    m_format->setObjectName(QStringLiteral("format"));
    m_format->setPlaceholderText(QStringLiteral("#,##0.00 或 yyyy-mm-dd"));
    addGroupRow(PropertyGroup::TextStyle, QStringLiteral("显示格式"), m_format);
    m_wrap = new QCheckBox(QStringLiteral("自动换行"));
    m_wrap->setObjectName(QStringLiteral("wrap"));
    addGroupRow(PropertyGroup::TextStyle, QString(), m_wrap);

    // editingFinished applies the format once, when editing ends, rather than on every keystroke.
    connect(m_format, &QLineEdit::editingFinished, this, [this] { applyProperties(); });
    connect(m_wrap, &QCheckBox::toggled, this, [this] { applyProperties(); });
}

void Designer::buildLineRows()
{
    m_orientation = new QComboBox;
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItems({QStringLiteral("水平"), QStringLiteral("垂直")});
    addGroupRow(PropertyGroup::Orientation, QStringLiteral("方向"), m_orientation);
    m_pen = new QDoubleSpinBox;
    m_pen->setObjectName(QStringLiteral("pen"));
    m_pen->setRange(0.05, 5);
    m_pen->setDecimals(2);
    m_pen->setSingleStep(0.05);
    m_pen->setSuffix(QStringLiteral(" mm"));
    m_pen->setKeyboardTracking(false);
    addGroupRow(PropertyGroup::Pen, QStringLiteral("线宽"), m_pen);

    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this] { applyProperties(); });
    connect(m_pen, &QDoubleSpinBox::valueChanged, this, [this] { applyProperties(); });
}

void Designer::buildImageRows()
{
    auto* loadImage = new QPushButton(QStringLiteral("载入图像…"));
    loadImage->setObjectName(QStringLiteral("loadImage"));
    addGroupRow(PropertyGroup::Image, QString(), loadImage);

    // Acts only on an item whose kind has the Image group; a cancelled dialog gives an empty path,
    // and it and an unreadable file both leave the image unchanged.
    connect(loadImage, &QPushButton::clicked, this, [this] {
        ReportItem* item = m_selected;
        if (!item || !item->propertyGroups().testFlag(PropertyGroup::Image))
            return;
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("载入图像"), QString(),
                                                          QStringLiteral("图像 (*.png *.jpg *.jpeg *.bmp)"));
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        ItemProperties p = item->properties();
        // The file's raw bytes are stored in the item; only the face is repainted, since the
        // geometry does not change.
        p.image = f.readAll();
        item->setProperties(p);
        if (QGraphicsItem* face = faceOf(item))
            face->update();
    });
}

QWidget* Designer::buildBandBox(QWidget* panel)
{
    auto* bandBox = new QGroupBox(QStringLiteral("区域"), panel);
    auto* bandForm = new QFormLayout(bandBox);
    m_band = new QComboBox;
    m_band->setObjectName(QStringLiteral("band"));
    // Every band type is listed, used or not, with the type's int as item data; the check box
    // below creates or removes the chosen band.
    for (BandType t : allBandTypes())
        m_band->addItem(bandTitle(t), int(t));
    bandForm->addRow(QStringLiteral("区域"), m_band);
    m_bandUsed = new QCheckBox(QStringLiteral("使用此区域"));
    m_bandUsed->setObjectName(QStringLiteral("bandUsed"));
    bandForm->addRow(QString(), m_bandUsed);
    m_bandHeight = mmSpin(1000, QStringLiteral("bandHeight"));
    bandForm->addRow(QStringLiteral("高度"), m_bandHeight);
    m_bandPipeline = new QComboBox;
    m_bandPipeline->setObjectName(QStringLiteral("bandPipeline"));
    m_bandPipeline->setEditable(true);
    // The blank first entry lets the detail band be left without a pipeline.
    m_bandPipeline->addItem(QString());
    m_bandPipeline->addItems(m_pipelines.names());
    bandForm->addRow(QStringLiteral("明细数据管道"), m_bandPipeline);
    m_bandReprint = new QCheckBox(QStringLiteral("每页重印"));
    m_bandReprint->setObjectName(QStringLiteral("bandReprint"));
    bandForm->addRow(QString(), m_bandReprint);

    // Choosing a band only changes which band is current and the caption highlight; the scene
    // layout stays as it is.
    connect(m_band, &QComboBox::currentIndexChanged, this, [this] {
        if (m_updating)
            return;
        m_currentBand = BandType(m_band->currentData().toInt());
        showBandProperties();
        updateCaptions();
    });
    connect(m_bandUsed, &QCheckBox::toggled, this, [this] { applyBandProperties(); });
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this] { applyBandProperties(); });
    connect(m_bandPipeline, &QComboBox::currentTextChanged, this, [this] { applyBandProperties(); });
    connect(m_bandReprint, &QCheckBox::toggled, this, [this] { applyBandProperties(); });
    return bandBox;
}

QWidget* Designer::buildPageBox(QWidget* panel)
{
    auto* pageBox = new QGroupBox(QStringLiteral("页面设置"), panel);
    auto* pageForm = new QFormLayout(pageBox);
    m_docName = new QLineEdit;
    m_docName->setObjectName(QStringLiteral("documentName"));
    pageForm->addRow(QStringLiteral("文档名"), m_docName);
    m_paperW = mmSpin(2000, QStringLiteral("paperWidth"));
    m_paperH = mmSpin(2000, QStringLiteral("paperHeight"));
    m_paperW->setDecimals(2);
    m_paperH->setDecimals(2);
    pageForm->addRow(QStringLiteral("纸宽"), m_paperW);
    pageForm->addRow(QStringLiteral("纸高"), m_paperH);
    m_pageOrientation = new QComboBox;
    m_pageOrientation->setObjectName(QStringLiteral("pageOrientation"));
    m_pageOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    pageForm->addRow(QStringLiteral("方向"), m_pageOrientation);
    // Indexes 0..3 are left, top, right and bottom, the same order QMarginsF takes in
    // applyPageProperties.
    const char* marginNames[] = {"左边距", "上边距", "右边距", "下边距"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = mmSpin(200, QStringLiteral("margin%1").arg(i));
        m_margins[i]->setDecimals(2);
        pageForm->addRow(QString::fromUtf8(marginNames[i]), m_margins[i]);
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this] { applyPageProperties(); });
    }
    connect(m_docName, &QLineEdit::editingFinished, this, [this] { applyPageProperties(); });
    connect(m_paperW, &QDoubleSpinBox::valueChanged, this, [this] { applyPageProperties(); });
    connect(m_paperH, &QDoubleSpinBox::valueChanged, this, [this] { applyPageProperties(); });
    connect(m_pageOrientation, &QComboBox::currentIndexChanged, this, [this] { applyPageProperties(); });
    return pageBox;
}

// ---- Scene ----

void Designer::rebuildScene()
{
    // Clearing the flag here turns any queued deferred rebuild into a no-op, since this call
    // already does the work.
    m_rebuildPending = false;
    // The selected item is held by pointer and picked again after the rebuild if it still has a
    // face; m_updating mutes selectionChanged while scene->clear() drops the old faces.
    ReportItem* keep = m_selected;
    const bool was = m_updating;
    m_updating = true;
    m_scene->clear();
    m_faces.clear();
    m_bandAreas.clear();
    m_captions.clear();
    // Scene x runs across the page content width; each band's caption and body span that full
    // width.
    const double width = m_report.page.contentWidth() * kScale;
    double y = 0;
    for (Band* band : m_report.bands()) {
        const BandType type = band->type();
        // Caption strip at y, kStrip tall. Example: a first band 100 units tall spans caption
        // 0..16 and body 16..116, and the next caption starts at 116 + kGap = 122.
        auto* caption = new BandFace(QRectF(0, y, width, kStrip), [this, type] { setCurrentBand(type); });
        caption->setPen(Qt::NoPen);
        m_scene->addItem(caption);
        m_captions.insert(int(type), caption);
        QString title = bandTitle(type);
        // The detail caption shows its bound pipeline name in parentheses, so the binding is
        // visible without opening the panel.
        if (type == BandType::Detail && !band->pipeline.isEmpty())
            title += QStringLiteral(" (%1)").arg(band->pipeline);
        auto* text = new QGraphicsSimpleTextItem(title, caption);
        QFont captionFont = text->font();
        captionFont.setPixelSize(int(kStrip) - 5); // inside its strip, clear of the band below
        text->setFont(captionFont);
        text->setPos(4, y + 2);
        // The body is at least 1 scene unit tall, so a band of height 0 stays clickable and keeps
        // a sizer.
        const QRectF area(0, y + kStrip, width, qMax(1.0, band->height * kScale));
        m_bandAreas.insert(int(type), area);
        auto* body = new BandFace(area, [this, type] { setCurrentBand(type); });
        body->setBrush(Qt::white);
        body->setPen(QPen(QColor(150, 150, 150), 0));
        m_scene->addItem(body);
        m_scene->addItem(new BandSizer(this, type, area));
        for (const auto& item : band->items()) {
            auto* face = new ItemFace(this, item.get());
            m_scene->addItem(face);
            m_faces.insert(item.get(), face);
        }
        y = area.bottom() + kGap;
    }
    // A 10-unit margin on every side around the stacked bands.
    m_scene->setSceneRect(QRectF(-10, -10, width + 20, y + 20));
    fitPageWidth();
    updateCaptions();
    m_updating = was;
    // Reset before re-selection: selectItem then runs sceneSelectionChanged, which sets m_selected
    // from the new face. Otherwise the panel is cleared by showProperties.
    m_selected = nullptr;
    if (keep && m_faces.contains(keep))
        selectItem(keep);
    else
        showProperties();
}

void Designer::scheduleRebuild()
{
    // Faces may be inside their own event handler: rebuild once control is back here.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Several requests before the event loop returns coalesce into one rebuild, and the flag check
    // skips it if a direct rebuild already ran.
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuildScene();
    });
}

void Designer::updateCaptions()
{
    // The current band's caption is tinted blue and the others grey.
    for (auto it = m_captions.begin(); it != m_captions.end(); ++it)
        it.value()->setBrush(it.key() == int(m_currentBand) ? QColor(190, 210, 235) : QColor(205, 205, 205));
}

bool Designer::eventFilter(QObject* watched, QEvent* event)
{
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize)
        fitPageWidth();
    return QDialog::eventFilter(watched, event);
}

void Designer::fitPageWidth()
{
    const double sceneWidth = m_scene->sceneRect().width();
    const int viewWidth = m_view->viewport()->width();
    if (sceneWidth <= 0 || viewWidth <= 0)
        return;
    // Not so small that text cannot be read, not so large that it looks blown up.
    const double s = qBound(0.6, (viewWidth - 2) / sceneWidth, 1.6);
    // The transform is set only when the scale really changes, so repeated resize events do not
    // reset the view each time.
    if (!qFuzzyCompare(m_view->transform().m11(), s))
        m_view->setTransform(QTransform::fromScale(s, s));
}

QRectF Designer::bandArea(BandType band) const
{
    // Returns an empty rectangle for a band that has no area in the current scene.
    return m_bandAreas.value(int(band));
}

QGraphicsItem* Designer::faceOf(const ReportItem* item) const
{
    // Null for items without a face in the current scene, such as ones added since the last
    // rebuild.
    return m_faces.value(item, nullptr);
}

QWidget* Designer::editor(const QString& objectName) const
{
    // Finds any descendant widget by object name, such as x, fontSize or add_<kind>.
    return findChild<QWidget*>(objectName);
}

// Fits a wanted rectangle, in mm, inside the page content width and its band's height, then rounds
// to 0.1 mm. Width and height are at least 0.5 mm. Example: content width 190, x 180 and width 20
// gives width 20 and x bounded to 170.
QRectF Designer::clampedGeometry(const ReportItem& item, const QRectF& wanted) const
{
    const Band* band = m_report.bandOf(&item);
    const double W = m_report.page.contentWidth();
    // Without a band, the wanted height is its own limit, so only the 0.5 mm minimum applies.
    const double H = band ? qMax(0.5, band->height) : wanted.height();
    const double w = qBound(0.5, wanted.width(), W);
    const double h = qBound(0.5, wanted.height(), H);
    const double x = qBound(0.0, wanted.x(), W - w);
    // qMax keeps the y range non-empty when the item fills the whole band height.
    const double y = qBound(0.0, wanted.y(), qMax(0.0, H - h));
    return QRectF(tenth(x), tenth(y), tenth(w), tenth(h));
}

// ---- Editing ----

ReportItem* Designer::addItem(const QString& kind, BandType bandType, const QRectF& geometry)
{
    // An unknown kind yields no item, and null is returned without touching the report.
    std::unique_ptr<ReportItem> item = createItem(kind);
    if (!item)
        return nullptr;
    // A missing band is created 10 mm tall. Detail items get the detail band's pipeline as their
    // default binding; items in other bands get none.
    Band& band = m_report.ensureBand(bandType, 10);
    item->setDesignDefaults(m_pipelines, bandType == BandType::Detail ? band.pipeline : QString());
    // An empty geometry means the kind's default size placed at the band's top-left corner.
    QRectF wanted = geometry.isEmpty() ? QRectF(QPointF(0, 0), item->geometry.size()) : geometry;
    ReportItem* added = band.addItem(std::move(item));
    // Clamping happens after the item joins the band because clampedGeometry looks up the item's
    // band for its height limit.
    added->geometry = clampedGeometry(*added, wanted);
    m_currentBand = bandType;
    // The whole scene is rebuilt so the item gets a face and a new band gets its strip, before the
    // new item is selected.
    rebuildScene();
    selectItem(added);
    showBandProperties();
    return added;
}

void Designer::selectItem(ReportItem* item)
{
    // clearSelection and setSelected would each fire selectionChanged; they are muted here and the
    // panel is updated once at the end. A null or faceless item leaves nothing selected.
    const bool was = m_updating;
    m_updating = true;
    m_scene->clearSelection();
    if (QGraphicsItem* face = faceOf(item))
        face->setSelected(true);
    m_updating = was;
    sceneSelectionChanged();
}

ReportItem* Designer::selectedItem() const
{
    return m_selected;
}

void Designer::moveItem(ReportItem* item, const QPointF& topLeft)
{
    if (!item)
        return;
    // Keeps the size and moves the top-left, clamped so the item stays inside its band.
    item->geometry = clampedGeometry(*item, QRectF(topLeft, item->geometry.size()));
    // m_faces holds only ItemFace pointers, inserted in rebuildScene, so the cast matches what the
    // map holds.
    if (auto* face = static_cast<ItemFace*>(faceOf(item)))
        face->sync();
    if (item == m_selected)
        showProperties();
}

void Designer::resizeItem(ReportItem* item, const QSizeF& size)
{
    if (!item)
        return;
    // Keeps the top-left and changes the size, clamped to the band and page.
    item->geometry = clampedGeometry(*item, QRectF(item->geometry.topLeft(), size));
    if (auto* face = static_cast<ItemFace*>(faceOf(item)))
        face->sync();
    if (item == m_selected)
        showProperties();
}

void Designer::deleteSelected()
{
    std::vector<ReportItem*> doomed;
    // A rubber-band drag can select several faces, and all of them are removed; with none
    // selected, the panel's current item is removed instead.
    for (QGraphicsItem* g : m_scene->selectedItems())
        if (auto* face = dynamic_cast<ItemFace*>(g))
            doomed.push_back(face->item());
    if (doomed.empty() && m_selected)
        doomed.push_back(m_selected);
    // Cleared before the rebuild so rebuildScene does not try to re-select an item that has left
    // its band.
    m_selected = nullptr;
    for (ReportItem* item : doomed)
        if (Band* band = m_report.bandOf(item))
            band->takeItem(item);
    rebuildScene();
}

void Designer::setBandHeight(BandType type, double height)
{
    Band& band = m_report.ensureBand(type, 10);
    // Negative heights become 0; the value is rounded to 0.1 mm. The band is created if absent.
    band.height = tenth(qMax(0.0, height));
    if (type == m_currentBand)
        showBandProperties();
    rebuildScene();
}

void Designer::removeBand(BandType type)
{
    // A selection inside the removed band is dropped first, so the rebuild does not re-select it.
    if (Band* band = m_report.band(type))
        if (m_selected && band->indexOf(m_selected) >= 0)
            m_selected = nullptr;
    m_report.removeBand(type);
    if (type == m_currentBand)
        showBandProperties();
    rebuildScene();
}

void Designer::setCurrentBand(BandType type)
{
    // Re-selecting the current band does nothing, so the panel is not refreshed needlessly.
    if (m_currentBand == type)
        return;
    m_currentBand = type;
    showBandProperties();
    updateCaptions();
}

bool Designer::isModified() const
{
    // Compares the current serialization with the last saved one; an edit that is undone counts as
    // unmodified.
    return m_report.toXml() != m_savedXml;
}

void Designer::done(int result)
{
    // Only a visible dialog prompts. Cancel keeps it open, and so does Yes when validation fails.
    if (isVisible() && isModified()) {
        const auto answer =
            QMessageBox::question(this, windowTitle(), QStringLiteral("报表已修改,是否保存?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
    }
    // Once any save has succeeded in this session, the dialog ends Accepted whatever result was
    // asked for.
    QDialog::done(m_saved ? Accepted : result);
}

bool Designer::save()
{
    // A template whose expression does not parse, or names a function, pipeline or field
    // the report lacks, would fail or print blank: refuse it here.
    for (Band* band : m_report.bands()) {
        for (const auto& item : band->items()) {
            try {
                // The first failing item is selected, and its message is shown in the panel's
                // error label; later items are not checked.
                item->validate(m_pipelines);
            } catch (const ReportError& err) {
                selectItem(item.get());
                m_exprError->setText(err.message());
                return false;
            }
        }
    }
    m_saved = true;
    // The new baseline makes isModified false until the next edit.
    m_savedXml = m_report.toXml();
    emit saved(m_savedXml);
    return true;
}

// ---- From the faces ----

void Designer::faceMoved(ReportItem* item, const QPointF& scenePos)
{
    const Band* band = m_report.bandOf(item);
    if (!band)
        return;
    // Converts the face's scene position to mm relative to its band's top-left. Bounds were
    // already enforced in ItemFace::itemChange, so only rounding is applied here.
    const QPointF mm = (scenePos - bandArea(band->type()).topLeft()) / kScale;
    item->geometry.moveTopLeft(QPointF(tenth(mm.x()), tenth(mm.y())));
    if (item == m_selected)
        showProperties();
}

void Designer::faceResized(ReportItem* item, const QSizeF& sceneSize)
{
    // Scene units divided by kScale give mm; resizeItem clamps the size and syncs the face.
    resizeItem(item, sceneSize / kScale);
}

void Designer::bandDragged(BandType type, double newHeightMm)
{
    // The height is floored at 0 and rounded to 0.1 mm.
    m_report.ensureBand(type).height = tenth(qMax(0.0, newHeightMm));
    if (type == m_currentBand)
        showBandProperties();
    // The rebuild is deferred because this is called from the sizer's own mouse-release handler,
    // and a rebuild deletes that sizer.
    scheduleRebuild();
}

void Designer::sceneSelectionChanged()
{
    if (m_updating)
        return;
    ReportItem* sel = nullptr;
    // With several faces selected, the first one the scene lists becomes the item shown in the
    // panel.
    for (QGraphicsItem* g : m_scene->selectedItems()) {
        if (auto* face = dynamic_cast<ItemFace*>(g)) {
            sel = face->item();
            break;
        }
    }
    m_selected = sel;
    if (sel) {
        if (const Band* band = m_report.bandOf(sel)) {
            // Selecting an item in another band makes that band current, so new items and the band
            // panel follow the selection.
            if (band->type() != m_currentBand) {
                m_currentBand = band->type();
                showBandProperties();
                updateCaptions();
            }
        }
    }
    showProperties();
}

// ---- Property panel: showing and applying ----

void Designer::showProperties()
{
    const bool was = m_updating;
    m_updating = true;
    ReportItem* item = m_selected;
    // With nothing selected, the box is disabled, shows no geometry rows and hides every grouped
    // row.
    m_itemBox->setEnabled(item != nullptr);
    const PropertyGroups groups = item ? item->propertyGroups() : PropertyGroups();
    // Without a selection the panel says so instead of showing stale values.
    m_kind->setText(item ? item->title() : QStringLiteral("未选中项目"));
    for (QWidget* w : {m_x, m_y, m_w, m_h})
        m_itemForm->setRowVisible(w, item != nullptr);
    for (const auto& [group, row] : m_groupRows)
        m_itemForm->setRowVisible(row, groups.testFlag(group));

    if (item) {
        // Only the rows the kind shows take its values; hidden ones keep what they had.
        const ItemProperties p = item->properties();
        if (groups & PropertyGroup::Text)
            m_text->setText(p.text);
        if (groups & PropertyGroup::Functions)
            showFault(*item);
        if (groups & PropertyGroup::Binding) {
            // The pipeline is set before the field list is refilled, so the fields offered belong
            // to the item's pipeline.
            m_pipeline->setCurrentText(p.pipeline);
            fillFieldList();
            m_field->setCurrentText(p.field);
            m_aggregate->setCurrentIndex(int(p.aggregate));
        }
        m_x->setValue(item->geometry.x());
        m_y->setValue(item->geometry.y());
        m_w->setValue(item->geometry.width());
        m_h->setValue(item->geometry.height());
        // Font, alignment, format and wrap are filled for every item, whether or not their rows
        // are visible.
        m_font->setCurrentFont(QFont(item->font.family));
        m_fontSize->setValue(item->font.size);
        m_bold->setChecked(item->font.bold);
        m_italic->setChecked(item->font.italic);
        // An alignment not in the combo (for example none set) makes findData return -1, and qMax
        // falls back to the first entry.
        m_hAlign->setCurrentIndex(qMax(0, m_hAlign->findData(int(item->alignment & Qt::AlignHorizontal_Mask))));
        m_vAlign->setCurrentIndex(qMax(0, m_vAlign->findData(int(item->alignment & Qt::AlignVertical_Mask))));
        m_format->setText(item->displayFormat);
        m_wrap->setChecked(item->wordWrap);
        if (groups & PropertyGroup::Orientation)
            m_orientation->setCurrentIndex(p.orientation == Qt::Vertical ? 1 : 0);
        if (groups & PropertyGroup::Pen)
            m_pen->setValue(p.penWidth);
    }
    m_updating = was;
}

void Designer::showFault(const ReportItem& item)
{
    // Validation problems appear in the label without blocking the edit; save() is where they
    // block.
    try {
        item.validate(m_pipelines);
        m_exprError->clear();
    } catch (const ReportError& e) {
        m_exprError->setText(e.message());
    }
}

void Designer::fillFieldList()
{
    const bool was = m_updating;
    m_updating = true;
    // The typed field name survives the refill even when the new pipeline lacks it, because the
    // combo is editable.
    const QString keep = m_field->currentText();
    m_field->clear();
    // An unknown pipeline name leaves the field list empty.
    if (const Pipeline* p = m_pipelines.find(m_pipeline->currentText()))
        m_field->addItems(p->fieldNames());
    m_field->setCurrentText(keep);
    m_updating = was;
}

void Designer::applyProperties()
{
    ReportItem* item = m_selected;
    // m_updating is set while show* fills the editors, so their change signals end here instead of
    // writing values back.
    if (m_updating || !item)
        return;
    // The kind's values as they are, with those of the rows it shows taken from the panel.
    const PropertyGroups groups = item->propertyGroups();
    ItemProperties p = item->properties();
    if (groups & PropertyGroup::Text)
        p.text = m_text->text();
    if (groups & PropertyGroup::Binding) {
        p.pipeline = m_pipeline->currentText().trimmed();
        p.field = m_field->currentText().trimmed();
        p.aggregate = Aggregate(m_aggregate->currentIndex());
    }
    if (groups & PropertyGroup::Orientation)
        p.orientation = m_orientation->currentIndex() == 1 ? Qt::Vertical : Qt::Horizontal;
    if (groups & PropertyGroup::Pen)
        p.penWidth = m_pen->value();
    item->setProperties(p);
    if (groups & PropertyGroup::Functions)
        showFault(*item);
    // Geometry and style values come from their editors for every kind; only the grouped values
    // depend on propertyGroups.
    item->geometry = clampedGeometry(*item, QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value()));
    item->font.family = m_font->currentFont().family();
    item->font.size = m_fontSize->value();
    item->font.bold = m_bold->isChecked();
    item->font.italic = m_italic->isChecked();
    item->alignment = Qt::Alignment(m_hAlign->currentData().toInt() | m_vAlign->currentData().toInt());
    item->displayFormat = m_format->text().trimmed();
    item->wordWrap = m_wrap->isChecked();
    // The face is synced to the clamped geometry, not to the raw spin box values.
    if (auto* face = static_cast<ItemFace*>(faceOf(item)))
        face->sync();
    // Show the clamped geometry.
    const bool was = m_updating;
    m_updating = true;
    m_x->setValue(item->geometry.x());
    m_y->setValue(item->geometry.y());
    m_w->setValue(item->geometry.width());
    m_h->setValue(item->geometry.height());
    m_updating = was;
}

void Designer::showBandProperties()
{
    const bool was = m_updating;
    m_updating = true;
    m_band->setCurrentIndex(m_band->findData(int(m_currentBand)));
    const Band* band = m_report.band(m_currentBand);
    // A missing band shows unchecked with height 0; the reprint box defaults to checked. The
    // pipeline box is enabled only for the detail band and the reprint box only for the header.
    m_bandUsed->setChecked(band != nullptr);
    m_bandHeight->setEnabled(band != nullptr);
    m_bandHeight->setValue(band ? band->height : 0);
    m_bandPipeline->setEnabled(band && m_currentBand == BandType::Detail);
    m_bandPipeline->setCurrentText(band ? band->pipeline : QString());
    m_bandReprint->setEnabled(band && m_currentBand == BandType::Header);
    m_bandReprint->setChecked(band ? band->reprintOnNewPage : true);
    m_updating = was;
}

void Designer::applyBandProperties()
{
    if (m_updating)
        return;
    const BandType type = m_currentBand;
    // Unchecking removes the band and all its items; unchecking one that is already absent does
    // nothing.
    if (!m_bandUsed->isChecked()) {
        if (m_report.band(type))
            removeBand(type);
        return;
    }
    const bool existed = m_report.band(type) != nullptr;
    Band& band = m_report.ensureBand(type, 10);
    // A band just created by checking the box keeps ensureBand's 10 mm instead of the 0 the
    // disabled spin box showed.
    if (existed)
        band.height = tenth(m_bandHeight->value());
    if (type == BandType::Detail)
        band.pipeline = m_bandPipeline->currentText().trimmed();
    if (type == BandType::Header)
        band.reprintOnNewPage = m_bandReprint->isChecked();
    // Refreshes the band panel so a just-created band shows its real height and enabled rows.
    showBandProperties();
    // Deferred, since this runs inside the editors' own signal handlers.
    scheduleRebuild();
}

void Designer::showPageProperties()
{
    const bool was = m_updating;
    m_updating = true;
    const PageSetup& p = m_report.page;
    m_docName->setText(p.documentName);
    m_paperW->setValue(p.paperSize.width());
    m_paperH->setValue(p.paperSize.height());
    m_pageOrientation->setCurrentIndex(p.orientation == QPageLayout::Landscape ? 1 : 0);
    m_margins[0]->setValue(p.margins.left());
    m_margins[1]->setValue(p.margins.top());
    m_margins[2]->setValue(p.margins.right());
    m_margins[3]->setValue(p.margins.bottom());
    m_updating = was;
}

void Designer::applyPageProperties()
{
    if (m_updating)
        return;
    PageSetup& p = m_report.page;
    p.documentName = m_docName->text();
    // Paper sides below 10 mm are raised to 10 mm in the model; the spin boxes still show what was
    // typed.
    p.paperSize = QSizeF(qMax(10.0, m_paperW->value()), qMax(10.0, m_paperH->value()));
    p.orientation = m_pageOrientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    p.margins = QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value());
    // Paper size, orientation and margins change the content width, so the whole scene is laid out
    // again.
    scheduleRebuild();
}

} // namespace zx::report
