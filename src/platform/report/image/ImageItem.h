#pragma once
// A picture (PNG or JPEG bytes kept in the template), scaled into the item's
// rectangle with its proportions kept.
#include "platform/report/ReportItem.h"

#include <QByteArray>

namespace zx::report {

class ImageItem : public ReportItem {
public:
    ImageItem() { geometry = QRectF(0, 0, 30, 30); }
    QString kind() const override { return QStringLiteral("image"); }
    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<ImageItem>(*this); }
    void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const override;
    void paintDesign(QPainter& painter, const QRectF& rect, double unitsPerMm) const override;
    QString content() const override { return QString::fromLatin1(data.toBase64()); }
    void setContent(const QString& t) override { data = QByteArray::fromBase64(t.toLatin1()); }

    QImage image() const;
    // The image's rectangle inside `box`, proportions kept, centred.
    static QRectF fitted(const QSizeF& imageSize, const QRectF& box);

    QByteArray data; // encoded image file
};

} // namespace zx::report
