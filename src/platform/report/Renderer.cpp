#include "platform/report/Renderer.h"

#include "platform/report/ReportError.h"

#include "platform/db/FileTrouble.h"

#include <QDir>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace zx::report {

namespace {

struct Mapper {
    double sx, sy; // device pixels per mm
    QPointF pt(const QPointF& p) const { return {p.x() * sx, p.y() * sy}; }
    QRectF rect(const QRectF& r) const { return {pt(r.topLeft()), QSizeF(r.width() * sx, r.height() * sy)}; }
};

// A figure wider than `width` (device units) gets the painter's font made smaller until it
// fits; below this share of its size it would not be read, and "###" across the width says
// that the field is too narrow, as a spreadsheet's cell does, rather than a number with
// digits missing.
constexpr double SmallestFigureShare = 0.5;

QString fittedFigure(QPainter& p, const QString& text, double width)
{
    QFont font = p.font();
    const double size = font.pointSizeF();
    for (int tries = 0; tries < 8; ++tries) {
        const double advance = QFontMetricsF(font, p.device()).horizontalAdvance(text);
        if (advance <= width) {
            p.setFont(font);
            return text;
        }
        const double smaller = font.pointSizeF() * width / advance * 0.98;
        if (smaller < size * SmallestFigureShare)
            break;
        font.setPointSizeF(smaller);
    }
    const double hash = QFontMetricsF(p.font(), p.device()).horizontalAdvance(u'#');
    return QString(qMax(1, int(width / hash)), u'#');
}

void draw(QPainter& p, const Mapper& m, const RenderText& t)
{
    if (t.text.isEmpty())
        return;
    p.setFont(t.font.toQFont()); // point sizes resolve against the device's own resolution
    p.setPen(Qt::black);
    const QRectF rect = m.rect(t.rect);
    int flags = int(t.alignment);
    QString text = t.text;
    if (t.figure)
        text = fittedFigure(p, text, rect.width());
    else if (t.wordWrap)
        flags |= Qt::TextWordWrap;
    p.drawText(rect, flags, text);
}

void draw(QPainter& p, const Mapper& m, const RenderLine& l)
{
    p.setPen(QPen(Qt::black, l.width * m.sx, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(m.pt(l.from), m.pt(l.to));
}

void draw(QPainter& p, const Mapper& m, const RenderBox& b)
{
    p.setPen(QPen(Qt::black, b.width * m.sx));
    p.setBrush(Qt::NoBrush);
    p.drawRect(m.rect(b.rect));
}

void draw(QPainter& p, const Mapper& m, const RenderImage& i)
{
    p.drawImage(m.rect(i.rect), i.image);
}

} // namespace

void paintPage(QPainter& painter, const QPaintDevice& device, const RenderDocument& doc, int index)
{
    if (index < 0 || index >= int(doc.pages.size()))
        return;
    const Mapper m{device.logicalDpiX() / 25.4, device.logicalDpiY() / 25.4};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const RenderObject& o : doc.pages[index].objects)
        std::visit([&](const auto& obj) { draw(painter, m, obj); }, o);
    painter.restore();
}

void configurePrinter(QPrinter& printer, const RenderDocument& doc)
{
    const QPageSize size(doc.paperSize, QPageSize::Millimeter);
    printer.setPageLayout(QPageLayout(size, doc.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer.setFullPage(true);
    printer.setDocName(doc.documentName);
}

namespace {

// Paints the pages on a device begun with `painter`; false when the device failed to take
// them (a printer that refused the job, a file that could not be written).
bool paintPages(QPainter& painter, QPagedPaintDevice& device, const RenderDocument& doc)
{
    for (int i = 0; i < int(doc.pages.size()); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        paintPage(painter, device, doc, i);
    }
    return painter.end();
}

} // namespace

void renderToPrinter(QPrinter& printer, const RenderDocument& doc)
{
    const QString target = printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("无法开始打印: %1").arg(target));
    if (!paintPages(painter, printer, doc))
        throw ReportError(QStringLiteral("打印失败: %1").arg(target));
}

void renderToPdf(const RenderDocument& doc, const QString& filePath)
{
    // Written beside the name and put in its place whole: a failed write (a full disk)
    // leaves no file, nor part of one, and says why (the PDF writer itself does not).
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("打印失败，无法写入文件 %1：%2").arg(filePath, fileWriteReason(file.errorString())));
    {
        QPdfWriter writer(&file);
        writer.setResolution(QPrinter(QPrinter::HighResolution).resolution());
        writer.setPageLayout(QPageLayout(QPageSize(doc.paperSize, QPageSize::Millimeter), doc.orientation,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(doc.documentName);
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("无法开始打印: %1").arg(filePath));
        if (!paintPages(painter, writer, doc))
            throw ReportError(QStringLiteral("打印失败，无法写入文件 %1：%2").arg(filePath, fileWriteReason(file.errorString())));
    }
    // The flush is checked here: a failed write of the last buffered bytes is not one that
    // commit() itself would refuse.
    if (!file.flush() || !file.commit())
        throw ReportError(QStringLiteral("打印失败，无法写入文件 %1：%2").arg(filePath, fileWriteReason(file.errorString())));
}

std::unique_ptr<QPrintPreviewDialog> makePreviewDialog(const RenderDocument& doc, QWidget* parent)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    configurePrinter(*printer, doc);
    auto dialog = std::make_unique<QPrintPreviewDialog>(printer.get(), parent);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    // Large enough to read a page: most of the screen's height, a page and a half wide.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        const int h = avail.height() * 9 / 10;
        dialog->resize(qMin(avail.width() * 9 / 10, h * 3 / 2), h);
    }
    // The dialog keeps the printer and a copy of the pages alive while it lives.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                     [printer, doc](QPrinter* target) { renderToPrinter(*target, doc); });
    return dialog;
}

QPrinterInfo systemPrinterLookup(const QString& name)
{
    if (name.isEmpty() || name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return QPrinterInfo::defaultPrinter();
    return QPrinterInfo::printerInfo(name);
}

QPrinterInfo findPrinter(const QString& name, const PrinterLookup& lookup)
{
    const QPrinterInfo info = lookup(name);
    if (!info.isNull())
        return info;
    if (name.isEmpty() || name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        throw ReportError(QStringLiteral("没有默认打印机"));
    throw ReportError(QStringLiteral("找不到打印机: %1").arg(name));
}

void SystemPrintSink::print(const RenderDocument& doc, const QString& printerName)
{
    const QPrinterInfo info = findPrinter(printerName, m_lookup);
    QPrinter printer(info, QPrinter::HighResolution);
    configurePrinter(printer, doc);
    renderToPrinter(printer, doc);
}

void SystemPrintSink::preview(const RenderDocument& doc, QWidget* parent)
{
    makePreviewDialog(doc, parent)->exec();
}

bool SystemPrintSink::printWithDialog(const RenderDocument& doc, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    configurePrinter(printer, doc);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    renderToPrinter(printer, doc);
    return true;
}

void PdfPrintSink::write(const RenderDocument& doc, const QString& printerName)
{
    QDir().mkpath(m_folder);
    // Numbered on from the jobs already in the folder (an earlier run's too): no file is
    // written over.
    int last = 0;
    static const QRegularExpression job(QStringLiteral("^job-([0-9]{1,9})\\.pdf$"));
    for (const QString& name : QDir(m_folder).entryList({QStringLiteral("job-*.pdf")}, QDir::Files | QDir::Hidden))
        if (const QRegularExpressionMatch m = job.match(name); m.hasMatch())
            last = std::max(last, m.captured(1).toInt());
    QString path;
    do
        path = QDir(m_folder).filePath(QStringLiteral("job-%1.pdf").arg(++last));
    while (QFileInfo::exists(path));
    renderToPdf(doc, path);
    m_jobs.push_back(Job{printerName, path, int(doc.pages.size()), doc.documentName});
}

void PdfPrintSink::print(const RenderDocument& doc, const QString& printerName)
{
    write(doc, printerName);
}

void PdfPrintSink::preview(const RenderDocument& doc, QWidget*)
{
    write(doc, QString());
}

bool PdfPrintSink::printWithDialog(const RenderDocument& doc, QWidget*)
{
    if (cancelDialogs)
        return false;
    write(doc, DialogPrinter);
    return true;
}

namespace {
std::unique_ptr<PrintSink>& sinkSlot()
{
    static std::unique_ptr<PrintSink> sink;
    return sink;
}
} // namespace

PrintSink& printSink()
{
    auto& s = sinkSlot();
    if (!s)
        s = std::make_unique<SystemPrintSink>();
    return *s;
}

std::unique_ptr<PrintSink> setPrintSink(std::unique_ptr<PrintSink> sink)
{
    auto& s = sinkSlot();
    std::unique_ptr<PrintSink> previous = std::move(s);
    s = std::move(sink);
    return previous;
}

} // namespace zx::report
