#pragma once
// What a widget's picture (QWidget::grab) shows, for the tests that look at one.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace zx::test {

// The pixels of `r` in `picture` that differ from `ground`.
inline int inkIn(const QImage& picture, const QRect& r, QRgb ground)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += picture.pixel(x, y) != ground;
    return n;
}

// The same against the rectangle's top-left pixel: none where nothing is drawn.
inline int inkIn(const QImage& picture, const QRect& r)
{
    return inkIn(picture, r, picture.pixel(r.topLeft()));
}

// Where `part` lies in the picture of `window`, one of its ancestors.
inline QRect placeIn(const QWidget* part, const QWidget* window)
{
    return QRect(part->mapTo(window, QPoint(0, 0)), part->size());
}

} // namespace zx::test
