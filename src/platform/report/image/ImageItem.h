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
    QString title() const override { return QStringLiteral("图像"); }
    std::unique_ptr<ReportItem> clone() const override { return std::make_unique<ImageItem>(*this); }
    void render(const ItemContext& context, const QPointF& bandOrigin, RenderPage& page) const override;
    void paintDesign(QPainter& painter, const QRectF& rect, double unitsPerMm) const override;
    QString content() const override { return QString::fromLatin1(data.toBase64()); }
    void setContent(const QString& t) override { data = QByteArray::fromBase64(t.toLatin1()); }
    PropertyGroups propertyGroups() const override { return PropertyGroup::Image; }
    ItemProperties properties() const override { return {.image = data}; }
    void setProperties(const ItemProperties& p) override { data = p.image; }

    QImage image() const;
    // The image's rectangle inside `box`, proportions kept, centred.
    static QRectF fitted(const QSizeF& imageSize, const QRectF& box);

    QByteArray data; // encoded image file
};

} // namespace zx::report
