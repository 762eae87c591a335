/*
 * Decodes the stored bytes on each use and places the picture centred in its box with its
 * proportions kept, both on printed pages and in the designer. Undecodable bytes print nothing and
 * show a dashed placeholder in the designer.
 */
#include "platform/report/image/ImageItem.h"

#include <QPainter>

namespace zx::report {

QImage ImageItem::image() const
{
    return QImage::fromData(data);
}

QRectF ImageItem::fitted(const QSizeF& imageSize, const QRectF& box)
{
    if (imageSize.isEmpty())
        return box;
    // Example: a 200×100 image in a 50×50 box scales to 50×25, then is centred, leaving 12.5 above
    // and below.
    const QSizeF s = imageSize.scaled(box.size(), Qt::KeepAspectRatio);
    QRectF r(QPointF(0, 0), s);
    r.moveCenter(box.center());
    return r;
}

void ImageItem::render(const ItemContext&, const QPointF& origin, RenderPage& page) const
{
    const QImage img = image();
    if (img.isNull())
        return;
    page.objects.emplace_back(RenderImage{fitted(img.size(), geometry.translated(origin)), img});
}

void ImageItem::paintDesign(QPainter& p, const QRectF& rect, double) const
{
    const QImage img = image();
    if (img.isNull()) {
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.drawRect(rect);
        p.drawText(rect, Qt::AlignCenter, QStringLiteral("图像"));
        return;
    }
    p.drawImage(fitted(img.size(), rect), img);
}

} // namespace zx::report
