#pragma once
// The base of every item a band holds: geometry in millimetres relative to its
// band, font, alignment, display format and word wrap. Each kind (label, field,
// expression, line, box, image) lives in its own folder with its model and its
// designer face: how it is drawn, what a new one starts with, and the rows of the
// designer's property panel it shows.
#include "platform/report/Expression.h"
#include "platform/report/RenderDocument.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QXmlStreamAttributes;
class QXmlStreamWriter;

namespace zx::report {

class PipelineSet;

enum class Aggregate { None, Sum, Count };

// The groups of rows of the designer's property panel an item kind shows besides
// its place and size.
enum class PropertyGroup {
    Text = 0x01,        // 内容: a label's text, an expression
    Functions = 0x02,   // 函数 and the expression's fault
    Binding = 0x04,     // 数据管道, 字段, 汇总
    TextStyle = 0x08,   // font, alignment, display format, word wrap
    Orientation = 0x10, // 方向 of a line
    Pen = 0x20,         // 线宽
    Image = 0x40,       // 载入图像…
};
Q_DECLARE_FLAGS(PropertyGroups, PropertyGroup)
Q_DECLARE_OPERATORS_FOR_FLAGS(PropertyGroups)

// The values of a kind's own groups, as the property panel edits them; each kind
// reads and writes its part only, and names only that part (hence an initializer
// on every member).
struct ItemProperties {
    QString text = {};                             // Text
    QString pipeline = {};                         // Binding
    QString field = {};
    Aggregate aggregate = Aggregate::None;
    Qt::Orientation orientation = Qt::Horizontal;  // Orientation
    double penWidth = 0;                           // Pen, mm
    QByteArray image = {};                         // Image: the encoded file
};

// What an item reads while the pre-renderer places it.
class ItemContext : public EvalContext {
public:
    // Sum or count of `field` over the rows the pipeline's detail band prints.
    virtual QVariant aggregate(const QString& pipeline, const QString& field, Aggregate kind) const = 0;
};

class ReportItem {
public:
    virtual ~ReportItem() = default;

    // The kind's name, also its element name in the template stream.
    virtual QString kind() const = 0;
    // The kind's name in the designer, e.g. "标签".
    virtual QString title() const = 0;
    virtual std::unique_ptr<ReportItem> clone() const = 0;

    // Adds the item's render objects to `page`; `bandOrigin` is the band's top-left on the page (mm).
    virtual void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const = 0;

    // The designer's face: draws the item into `rect` (scene units, `unitsPerMm` per mm).
    virtual void paintDesign(QPainter& painter, const QRectF& rect, double unitsPerMm) const;
    // The text the designer shows for the item.
    virtual QString designText() const { return QString(); }
    // What a new item starts with in the designer: `pipelines` are those the report
    // reads, `bandPipeline` the one whose rows its band prints (empty but on the detail band).
    virtual void setDesignDefaults(const PipelineSet& pipelines, const QString& bandPipeline) {}
    // The rows of the designer's property panel the kind shows, and their values.
    virtual PropertyGroups propertyGroups() const { return {}; }
    virtual ItemProperties properties() const { return {}; }
    virtual void setProperties(const ItemProperties& properties) {}
    // Throws ReportError when the item could not print as it stands over `pipelines`.
    virtual void validate(const PipelineSet& pipelines) const {}
    // True when what the item prints reads PageCount: the report is then laid out
    // once more to know it.
    virtual bool usesPageCount() const { return false; }

    // Kind-specific parts of the template stream; the common attributes are handled by the stream.
    virtual void writeAttributes(QXmlStreamWriter& w) const;
    virtual void readAttributes(const QXmlStreamAttributes& a);
    // Text content of the element (label text, expression, image data); empty for none.
    virtual QString content() const { return QString(); }
    virtual void setContent(const QString& text) {}

    QRectF geometry {0, 0, 30, 5}; // mm, relative to the band
    ItemFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString displayFormat;
    bool wordWrap = false;

protected:
    ReportItem() = default;
    ReportItem(const ReportItem&) = default;
};

// Items that print one text: label, field, expression.
class TextItem : public ReportItem {
public:
    // The value printed (before the display format).
    virtual QVariant value(const ItemContext& context) const = 0;
    void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const override;
    PropertyGroups propertyGroups() const override { return PropertyGroup::TextStyle; }
};

// Makes an empty item of kind `kind` ("label", "field", ...); nullptr for an unknown kind.
std::unique_ptr<ReportItem> createItem(const QString& kind);
// The kinds createItem knows, in the order the designer offers them.
QStringList itemKinds();

} // namespace zx::report
