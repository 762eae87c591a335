// The grid export to an Excel (.xls) file, offered by every template's grid menu.
#include "shell/main.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/xls/Workbook.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cmath>
#include <exception>

namespace {

const QString kFilter = QStringLiteral("Excel表格(*.XLS)");
const QString kProposedName = QStringLiteral("未命名");
const QString kExtension = QStringLiteral("xls");
const QString kFailure = QStringLiteral("保存文件发生异常,请检查是否有重名文件并且该文件没有被打开!");

// A grid width in pixels becomes a sheet width in characters: the sheet's 12-point
// font shows a digit about 8 pixels wide, so a column looks as wide as on the screen.
constexpr double kPixelsPerChar = 8.0;

Tmainform::SaveFileDialog& saveFileDialog()
{
    static Tmainform::SaveFileDialog dialog;
    return dialog;
}

QString askFileName(const QString& proposed)
{
    if (const auto& scripted = saveFileDialog())
        return scripted(nullptr, kFilter, proposed);
    // Owned by the application, not by the caller's window.
    QFileDialog dialog(nullptr, QString(), QString(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

// The extension is added unless the name already ends in "xls", in any case; a name
// such as "reportxls" is taken as typed.
QString withExtension(const QString& name)
{
    if (name.right(3).compare(kExtension, Qt::CaseInsensitive) == 0)
        return name;
    return name + u'.' + kExtension;
}

// The path to write, "" when cancelled. The dialog asks before overwriting the name it
// was given; a name that gets its extension only afterwards ("汇总", the proposed
// "未命名") is asked about here, and a No goes back to the dialog, in the folder chosen
// (a bare name would reopen it in the program's folder, and a new name typed there would
// be written where the clerk never went).
QString askPath()
{
    QString proposed = kProposedName;
    for (;;) {
        const QString chosen = askFileName(proposed);
        if (chosen.isEmpty())
            return {};
        const QString path = withExtension(chosen);
        if (path == chosen || !QFileInfo::exists(path))
            return path;
        if (zx::askYesNo(QStringLiteral("%1 已存在。\n要替换它吗?").arg(QDir::toNativeSeparators(path)),
                         QStringLiteral("确认另存为")))
            return path;
        proposed = chosen;
    }
}

// A column title as one line: the parts of a multi-line title "A|B" joined by a blank,
// so that each column keeps its band's caption ("金额 汇总").
QString sheetTitle(const zx::GridColumn& column)
{
    return column.titleParts().join(u' ');
}

// A date-time at midnight is a plain date, as the grid shows it. A number keeps the 15
// digits a double holds exactly: a sum's binary remainder (478.15000000000003) is not
// the figure the grid shows.
QVariant cellValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return std::isfinite(d) ? QString::number(d, 'g', 15).toDouble() : d;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid() && dt.time() == QTime(0, 0))
            return dt.date();
    }
    return v;
}

// Text in a spreadsheet format: in quotes, which it cannot hold itself.
QString quotedFormatText(QString text)
{
    text.remove(u'"');
    return text.isEmpty() ? QString() : u'"' + text + u'"';
}

// The spreadsheet format that shows a number as `shown`, the text the grid shows for it
// through its mask: the same digits after the point, thousands grouping, leading zeros
// and the text around the number (a sign or brackets included). The format has two
// equal sections, so that the spreadsheet adds no sign of its own. Empty when the shown
// text has other characters between its digits: the number then goes in as it is.
QString numberFormatShowing(const QString& shown)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i).isDigit()) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0) {
        const QString text = quotedFormatText(shown);
        return text + u';' + text;
    }
    const QString core = shown.mid(first, last - first + 1);
    const qsizetype point = core.indexOf(u'.');
    const QString whole = point < 0 ? core : core.left(point);
    const QString fraction = point < 0 ? QString() : core.mid(point + 1);
    for (QChar c : whole + fraction)
        if (!c.isDigit() && c != u',')
            return {};
    if (fraction.contains(u','))
        return {};
    QString digits = whole;
    digits.remove(u',');
    QString number = whole.contains(u',') ? QStringLiteral("#,##0")
                     : digits.size() > 1 && digits.startsWith(u'0') ? QString(digits.size(), u'0')
                                                                  : QStringLiteral("0");
    if (!fraction.isEmpty())
        number += u'.' + QString(fraction.size(), u'0');
    const QString section = quotedFormatText(shown.left(first)) + number + quotedFormatText(shown.mid(last + 1));
    return section + u';' + section;
}

// A text as stored for a date ("yyyy-mm-dd") or a date-time ("yyyy-mm-dd hh:mm:ss"):
// a date kept as text goes into the sheet as the date it is, shown as the grid shows it.
QVariant storedDate(const QString& text)
{
    if (!zx::Field::isStoredStamp(text))
        return {};
    if (text.size() == 10) {
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? QVariant(dt) : QVariant();
}

// The texts cut to what a cell holds: how many, and the first of them.
struct CutTexts {
    int count = 0;
    int row = -1;
    QString title;
};

// One cell as the grid shows it: numbers in the format of the column's mask, dates as
// dates (a date-time at midnight as a date, a date kept as text by its length), text cut
// to what a cell holds, which `cut` counts.
void writeCell(zx::xls::Sheet& sheet, int row, int col, const QVariant& raw, const QString& mask,
               const QString& title, CutTexts& cut)
{
    const QVariant v = cellValue(raw);
    if (v.isNull() || !v.isValid())
        return;
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (const QVariant date = storedDate(text); date.isValid()) {
            if (date.typeId() == QMetaType::QDate)
                sheet.writeDate(row, col, date.toDate());
            else
                sheet.writeDate(row, col, date.toDateTime(), true);
            return;
        }
        if (text.size() > zx::xls::Sheet::kMaxTextLength && cut.count++ == 0) {
            cut.row = row;
            cut.title = title;
        }
        sheet.writeText(row, col, text);
        return;
    }
    if (!mask.isEmpty() && (zx::fmt::isFloatValue(v) || zx::fmt::isIntegerValue(v)) &&
        v.typeId() != QMetaType::Bool) {
        const double d = v.toDouble();
        if (std::isfinite(d)) {
            sheet.writeNumber(row, col, d, numberFormatShowing(zx::fmt::formatNumber(d, mask)));
            return;
        }
    }
    sheet.write(row, col, v);
}

// The grid's visible columns, left to right, under their titles; then every record of
// the grid's view, numbers as numbers and dates as dates. False when the user cancelled
// reading the rows not read yet.
bool writeGrid(const zx::DataGrid& grid, const QString& path, CutTexts& cut)
{
    struct Out {
        QString title;
        int width;
        int field; // -1: the dataset has no such field, the cells stay empty
        QString mask; // what the grid shows the column's numbers through
    };
    zx::DataSet* ds = grid.dataSet();
    QList<Out> out;
    for (const zx::GridColumn* c : grid.columns()) {
        if (!c->visible())
            continue;
        const zx::Field* f = c->field();
        const QString mask = !c->displayFormat().isEmpty() ? c->displayFormat() : f ? f->displayFormat() : QString();
        out.append({sheetTitle(*c), c->width(), f ? f->index() : -1, mask});
    }

    zx::xls::Workbook book;
    zx::xls::Sheet& sheet = book.addSheet();
    QStringList titles;
    for (const Out& o : out)
        titles << o.title;
    sheet.setHeader(titles);
    for (int col = 0; col < out.size(); ++col)
        sheet.setColumnWidth(col, qMax(1.0, out[col].width / kPixelsPerChar));

    if (ds && ds->isActive() && !ds->fetchAll())
        return false;
    const int rows = ds && ds->isActive() ? ds->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < out.size(); ++col)
            if (out[col].field >= 0)
                writeCell(sheet, row, col, ds->value(row, out[col].field), out[col].mask, out[col].title, cut);
    book.save(path);
    return true;
}

} // namespace

Tmainform::SaveFileDialog Tmainform::setSaveFileDialog(SaveFileDialog dialog)
{
    SaveFileDialog previous = std::move(saveFileDialog());
    saveFileDialog() = std::move(dialog);
    return previous;
}

void Tmainform::excleOUT(zx::DataGrid* Grid, const QString& FormIdText, const QString& FormName)
{
    QPointer<zx::DataGrid> grid = Grid;
    const QString path = askPath();
    if (path.isEmpty())
        return;
    CutTexts cut;
    try {
        if (!grid)
            throw zx::Error(QStringLiteral("没有可导出的表格"));
        if (!writeGrid(*grid, path, cut))
            return;  // the reading of the remaining rows was cancelled
    } catch (const std::exception& e) {
        // The file could not be written (no part of it is left): the user is told why in one
        // box, nothing is logged, and the caller goes on.
        const auto* known = dynamic_cast<const zx::Error*>(&e);
        zx::showWarning(kFailure + u'\n' + (known ? known->message() : QString::fromLocal8Bit(e.what())));
        return;
    }
    try {
        if (!CN_main)
            throw zx::DbError(QStringLiteral("数据库连接 CN_main 未打开"));
        CN_main->exec(QStringLiteral(" insert into log_excelout  (formid,formname,usercode,username,event,eventtime ) values(") +
                      zx::sql::number(FormIdText) + u',' + zx::sql::quoted(FormName) + u',' +
                      zx::sql::quoted(UserCode) + u',' + zx::sql::quoted(UserName) + QStringLiteral(",'导出xls',now)"));
    } catch (const std::exception& e) {
        // The file is there: say so, and that only its log row is missing.
        const auto* known = dynamic_cast<const zx::Error*>(&e);
        const QString reason = known ? known->message() : QString::fromLocal8Bit(e.what());
        zx::showWarning(QStringLiteral("文件已保存: %1\n导出记录没有写入 log_excelout: %2")
                            .arg(QDir::toNativeSeparators(path), reason));
    }
    // Saved, but not every text whole: the export says which.
    if (cut.count > 0)
        zx::showMessage(QStringLiteral("文件已保存: %1\n有 %2 个单元格的文字超过一个单元格能容纳的 %3 个字符，"
                                       "只导出了前 %3 个字符（第一个在第 %4 行“%5”列）")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(cut.count)
                            .arg(zx::xls::Sheet::kMaxTextLength)
                            .arg(cut.row + 2)
                            .arg(cut.title));
}
