/*
 * Builds the posting-check dialog and fills it. The constructor lays out a grid and two buttons,
 * wired to accept and reject. Init must run after the opener writes DocCode and CheckRules: it
 * rebuilds data_error, runs each rule row against every row of that rule's table that carries the
 * document code, and adds one line for each row the rule's query returns. approve then shows the
 * dialog only when there are lines, through modalRunner's function when one is set, and lets the
 * caller go on only on an accept with "确定" still enabled.
 */
#include "templates/frame/Tcheckpost.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "shell/FieldTokens.h"
#include "templates/frame/DataSetHelpers.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

Tcheckpost::Tcheckpost(zx::Connection& conn) : m_conn(conn)
{
    setWindowTitle(QStringLiteral("过帐报警"));
    // The dialog must survive its own closing: approve reads BT_ok after exec returns, and the
    // owner may still read data_error.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(508, 416);
    data_error = new zx::DataSet(this);
    data_error->setObjectName(QStringLiteral("data_error"));
    DBGridEh1 = new zx::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setGeometry(0, 0, 409, 385);
    BT_ok = new QPushButton(QStringLiteral("确定"), this);
    BT_ok->setObjectName(QStringLiteral("BT_ok"));
    BT_ok->setGeometry(416, 8, 75, 25);
    BT_exit = new QPushButton(QStringLiteral("取消"), this);
    BT_exit->setObjectName(QStringLiteral("BT_exit"));
    BT_exit->setGeometry(416, 40, 75, 25);
    connect(BT_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(BT_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void Tcheckpost::Init()
{
    // Closing and redefining the fields drops the lines of an earlier Init, so each run starts
    // empty.
    data_error->close();
    data_error->clearFieldDefs();
    data_error->addFieldDef(QStringLiteral("warnflag"), zx::FieldType::Integer);
    data_error->addFieldDef(QStringLiteral("errorflag"), zx::FieldType::Integer);
    data_error->addFieldDef(QStringLiteral("infomessage"), zx::FieldType::String, MessageLength);
    data_error->createDataSet();

    // With no rule set, or one that is not open, data_error stays empty: hasLines is false and
    // approve returns true without showing anything.
    if (CheckRules && CheckRules->isActive()) {
        // One data set serves every rule; openWith reopens it on each rule's own table.
        zx::DataSet transview;
        for (CheckRules->first(); !CheckRules->eof(); CheckRules->next()) {
            const QString table = CheckRules->fieldByName(QStringLiteral("datatable"))->asString();
            const QString rule = CheckRules->fieldByName(QStringLiteral("updatesql"))->asString();
            const int stoped = CheckRules->fieldByName(QStringLiteral("stoped"))->asInteger();
            zx::tpl::openWith(transview, m_conn,
                              QStringLiteral("select * from ") + zx::sql::identifier(table)
                                  + QStringLiteral(" where doccode=?"),
                              {DocCode});
            for (transview.first(); !transview.eof(); transview.next()) {
                // The row's values go in as values, never as SQL of their own.
                QSqlQuery q = m_conn.query(zx::svc::SubstituteFieldTokensSql(rule, {&transview}));
                // The message column is looked up once per query. A query without an infomessage
                // column still adds a line for each row, with an empty message.
                const int col = q.record().indexOf(QStringLiteral("infomessage"));
                while (q.next()) {
                    data_error->append();
                    // errorflag takes the rule's stoped value as it is, and hasErrors counts only
                    // 1 as an error. For example, stoped = 0 gives a warning line and leaves "确定"
                    // enabled.
                    data_error->fieldByName(QStringLiteral("errorflag"))->setValue(stoped);
                    data_error->fieldByName(QStringLiteral("infomessage"))
                        ->setAsString((col >= 0 ? q.value(col).toString() : QString()).left(MessageLength));
                    data_error->post();
                }
            }
        }
    }
    data_error->first();

    DBGridEh1->setDataSet(data_error);
    DBGridEh1->clearColumns();
    const struct {
        const char* field;
        const char* title;
        int width;
        bool check;
    } columns[] = {{"warnflag", "报警", 27, true}, {"errorflag", "错误", 35, true}, {"infomessage", "错误提示", 305, false}};
    for (const auto& c : columns) {
        zx::GridColumn* col = DBGridEh1->addColumn(QString::fromLatin1(c.field));
        col->setTitle(QString::fromUtf8(c.title));
        col->setWidth(c.width);
        // The integer flags are shown as check boxes, with 1 as checked and 0 as unchecked.
        if (c.check)
            col->setCheckValues(QStringLiteral("1"), QStringLiteral("0"));
    }
    // No operations are allowed, so the user can read the lines but cannot change them.
    DBGridEh1->setAllowedOperations({});
    BT_ok->setEnabled(!hasErrors());
}

bool Tcheckpost::hasLines() const
{
    return data_error->isActive() && data_error->recordCount() > 0;
}

bool Tcheckpost::hasErrors() const
{
    // The scan reads by row index, so the grid's current line does not move.
    for (int r = 0; r < data_error->rowCount(); ++r)
        if (data_error->value(r, data_error->fieldIndex(QStringLiteral("errorflag"))).toInt() == 1)
            return true;
    return false;
}

std::function<int(Tcheckpost&)>& Tcheckpost::modalRunner()
{
    // One runner is shared by every dialog. It is empty until a test sets it, and while empty,
    // exec runs.
    static std::function<int(Tcheckpost&)> runner;
    return runner;
}

bool Tcheckpost::approve()
{
    if (!hasLines())
        return true;
    // A runner's return value stands in for exec's result, and so passes through the same
    // accept-and-enabled test.
    const int result = modalRunner() ? modalRunner()(*this) : exec();
    // A stopping line leaves "确定" disabled: nothing but OK lets the confirmation go on.
    return result == QDialog::Accepted && BT_ok->isEnabled();
}
