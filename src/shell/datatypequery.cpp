/*
 * Builds its field list and buttons in code rather than from a layout file. The opener sets
 * FormId, HeadFlag and Conditions before showing it; FormShow then opens data_gfield on the
 * connection of Conditions, listing only the fields that the form marks for query conditions.
 * Button1, or a double-click on a row, gathers the marked rows (the current row when none is
 * marked) and hands them to fillConditionRows. The operators it returns become the pick list of
 * the "conflag" column in ConditionGrid.
 */
#include "shell/datatypequery.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Errors.h"
#include "platform/db/FormFields.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGrid.h"
#include "shell/QueryCondition.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

Tformquery::Tformquery(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tformquery"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("输入查询条件"));
    resize(420, 400);

    data_gfield = new zx::DataSet(this);
    data_gfield->setObjectName(QStringLiteral("data_gfield"));

    dbg1 = new zx::DataGrid(this);
    dbg1->setObjectName(QStringLiteral("dbg1"));
    dbg1->setAllowedOperations({});
    dbg1->setMultiSelect(true);
    dbg1->setDataSet(data_gfield);
    const std::pair<const char*, const char*> columns[] = {
        {"fieldid", "字段"}, {"fieldname", "字段名"}, {"data_type", "类型"}};
    for (const auto& [field, title] : columns)
        dbg1->addColumn(QString::fromUtf8(field))->setTitle(QString::fromUtf8(title));

    Button1 = new QPushButton(QStringLiteral("选定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // With auto-default off, Enter in the grid does not press whichever button last had focus.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setFixedSize(75, 25);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbg1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &Tformquery::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tformquery::Button2Click);
    // A double-click takes the selection exactly as "选定" does, closing the dialog as well.
    connect(dbg1, &QAbstractItemView::doubleClicked, this, &Tformquery::Button1Click);
}

void Tformquery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only when the dialog is shown, not when it comes back from being minimised.
    if (!event->spontaneous())
        FormShow();
}

void Tformquery::FormShow()
{
    zx::guard(this, [this] {
        // Thrown inside zx::guard, so a missing Conditions dataset or connection ends FormShow
        // without leaving the event handler.
        if (!Conditions || !Conditions->connection())
            throw zx::DbError(QStringLiteral("查询条件没有连接到数据库"));
        // Closed first so each showing re-reads the list with the current FormId and HeadFlag.
        data_gfield->close();
        data_gfield->setConnection(Conditions->connection());
        data_gfield->setCommandText(
            zx::fieldsSql({.formid = FormId, .headflag = HeadFlag, .filter = zx::FieldFilter::Conditions},
                          QStringLiteral("fieldid,fieldname,data_type")));
        data_gfield->open();
    });
}

void Tformquery::Button1Click()
{
    zx::guard(this, [this] {
        QList<zx::svc::ChosenField> chosen;
        const auto take = [this, &chosen] {
            chosen << zx::svc::ChosenField{data_gfield->fieldByName(QStringLiteral("fieldid"))->asString(),
                                           data_gfield->fieldByName(QStringLiteral("fieldname"))->asString(),
                                           data_gfield->fieldByName(QStringLiteral("data_type"))->asString()};
        };
        // Rows are taken in the order of the marks, and a mark that gotoBookmark cannot reach is
        // skipped. For example, marks {3, 7} give two chosen fields, while no marks on a non-empty
        // open list give one field, the current row.
        const QList<qint64> marks = dbg1->selectedBookmarks();
        if (!marks.isEmpty()) {
            for (qint64 bm : marks)
                if (data_gfield->gotoBookmark(bm))
                    take();
        } else if (data_gfield->isActive() && !data_gfield->isEmpty()) {
            take();
        }
        // When nothing is chosen, the condition rows and the pick list stay as they were.
        if (Conditions && !chosen.isEmpty()) {
            const QStringList ops = zx::svc::fillConditionRows(*Conditions, chosen);
            if (ConditionGrid)
                if (zx::GridColumn* c = ConditionGrid->findColumn(QStringLiteral("conflag")))
                    c->setPickList(ops);
        }
    });
    // Closes even after guard has caught an error, and WA_DeleteOnClose then frees the dialog.
    close();
}

void Tformquery::Button2Click()
{
    close();
}
