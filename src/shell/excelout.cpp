// The grid export to an Excel (.xls) file, offered by every template's grid menu.
#include "shell/main.h"

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "platform/xls/Workbook.h"

#include <QDir>
#include <QFileDialog>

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

QString askFileName()
{
    if (const auto& scripted = saveFileDialog())
        return scripted(nullptr, kFilter, kProposedName);
    // Owned by the application, not by the caller's window.
    QFileDialog dialog(nullptr, QString(), QString(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(kProposedName);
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

// The grid's visible columns, left to right, under their titles; then every record of
// the grid's view, numbers as numbers and dates as dates. False when the user cancelled
// reading the rows not read yet.
bool writeGrid(const zx::DataGrid& grid, const QString& path)
{
    struct Out {
        QString title;
        int width;
        int field; // -1: the dataset has no such field, the cells stay empty
    };
    zx::DataSet* ds = grid.dataSet();
    QList<Out> out;
    for (const zx::GridColumn* c : grid.columns()) {
        if (!c->visible())
            continue;
        const zx::Field* f = c->field();
        out.append({sheetTitle(*c), c->width(), f ? f->index() : -1});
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
                sheet.write(row, col, cellValue(ds->value(row, out[col].field)));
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
    const QString chosen = askFileName();
    if (chosen.isEmpty())
        return;
    const QString path = withExtension(chosen);
    try {
        if (!grid)
            throw zx::Error(QStringLiteral("没有可导出的表格"));
        if (!writeGrid(*grid, path))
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
}
