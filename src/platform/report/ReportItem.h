#pragma once
// The base of every item a band holds: geometry in millimetres relative to its
// band, font, alignment, display format and word wrap. Each kind (label, field,
// expression, line, box, image) lives in its own folder with its model and the
// face the designer draws.
#include "platform/report/Expression.h"
#include "platform/report/RenderDocument.h"

#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QXmlStreamAttributes;
class QXmlStreamWriter;

namespace zx::report {

enum class Aggregate { None, Sum, Count };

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
    virtual std::unique_ptr<ReportItem> clone() const = 0;

    // Adds the item's render objects to `page`; `bandOrigin` is the band's top-left on the page (mm).
    virtual void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const = 0;

    // The designer's face: draws the item into `rect` (scene units, `unitsPerMm` per mm).
    virtual void paintDesign(QPainter& painter, const QRectF& rect, double unitsPerMm) const;
    // The text the designer shows for the item.
    virtual QString designText() const { return QString(); }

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
};

// Makes an empty item of kind `kind` ("label", "field", ...); nullptr for an unknown kind.
std::unique_ptr<ReportItem> createItem(const QString& kind);
// The kinds createItem knows, in the order the designer offers them.
QStringList itemKinds();

} // namespace zx::report
