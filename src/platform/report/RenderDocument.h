#pragma once
// What the pre-renderer makes and the renderers draw: pages of simple objects
// (text in a rectangle, line, box, image), placed in millimetres from the
// paper's top-left corner.
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace zx::report {

// A family that has the Chinese glyphs, so that PDFs and prints show them.
QString defaultFontFamily();

struct ItemFont {
    QString family = defaultFontFamily();
    double size = 10; // points
    bool bold = false;
    bool italic = false;

    QFont toQFont() const; // point size set
    bool operator==(const ItemFont&) const = default;
};

struct RenderText {
    QRectF rect;
    QString text;
    ItemFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    // A number: never drawn with digits cut off. One wider than its rectangle is drawn
    // smaller to fit, or as "###" where it would be too small to read.
    bool figure = false;
};

struct RenderLine {
    QPointF from;
    QPointF to;
    double width = 0.25; // mm
};

struct RenderBox {
    QRectF rect;
    double width = 0.25; // mm
};

struct RenderImage {
    QRectF rect;
    QImage image;
};

using RenderObject = std::variant<RenderText, RenderLine, RenderBox, RenderImage>;

struct RenderPage {
    std::vector<RenderObject> objects;
    // The texts of the page in drawing order (for tests and searching).
    QStringList texts() const;
};

struct RenderDocument {
    QString documentName;
    QSizeF pageSize;            // mm, as oriented (landscape is wider than high)
    QSizeF paperSize;           // mm, portrait
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<RenderPage> pages;
};

} // namespace zx::report
