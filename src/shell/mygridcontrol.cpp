/*
 * Lists the caller's grid columns with a tick each and, on confirmation, shows, hides or restores
 * them. FormShow reads the form's on-grid field definitions for HeadFlag into client_format and
 * sets each tick from the matching column of Grid. Button1Click walks those rows and applies each
 * tick back to Grid. Between the two steps the ticks live only in the in-memory rows.
 */
#include "shell/mygridcontrol.h"

#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FormFields.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGrid.h"
#include "shell/GridColumns.h"
#include "shell/myformat.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Tgridcontrol::Tgridcontrol(const QString& connectionName, QWidget* parent)
    : QDialog(parent), m_connectionName(connectionName)
{
    setObjectName(QStringLiteral("Tgridcontrol"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("窗体格式控制"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setGeometry(341, 217, 378, 429);

    client_format = new zx::DataSet(this);
    client_format->setObjectName(QStringLiteral("client_format"));

    DBGridEh1 = new zx::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The list is fixed: only the ticks change.
    DBGridEh1->setAllowedOperations(zx::DataGrid::OpUpdate);
    DBGridEh1->setDataSet(client_format);
    zx::GridColumn* name = DBGridEh1->addColumn(QStringLiteral("fieldname"));
    name->setTitle(QStringLiteral("字段名"));
    name->setReadOnly(true);
    name->setWidth(123);
    zx::GridColumn* shown = DBGridEh1->addColumn(QStringLiteral("showongrid"));
    shown->setTitle(QStringLiteral("显示"));
    shown->setWidth(47);
    shown->setCheckValues(QStringLiteral("1"), QStringLiteral("0"));

    Button1 = new QPushButton(QStringLiteral("确认"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button1->setFixedSize(75, 41);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    // Only the confirm button runs under zx::guard; closing the window any other way applies
    // nothing.
    connect(Button1, &QPushButton::clicked, this, [this] { zx::guard(this, [this] { Button1Click(); }); });
}

void Tgridcontrol::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show loads the list, so a later show event does not reset ticks the user
    // changed.
    if (!m_shown) {
        m_shown = true;
        zx::guard(this, [this] { FormShow(); });
    }
}

void Tgridcontrol::FormShow()
{
    // Looked up by name when shown; a connection that is not open raises a DbError into the guard
    // and nothing is listed.
    zx::Connection* conn = zx::Connection::byName(m_connectionName);
    if (!conn)
        throw zx::DbError(QStringLiteral("数据库连接 %1 未打开").arg(m_connectionName));
    client_format->close();
    client_format->setConnection(conn);
    client_format->setCommandText(
        zx::fieldsSql({.formid = FormId, .headflag = HeadFlag, .filter = zx::FieldFilter::OnGrid}));
    client_format->open();

    // Each tick starts as the caller's column stands; a field without a column in the
    // grid (left out by a saved layout) starts cleared.
    zx::Field* fieldId = client_format->fieldByName(QStringLiteral("fieldid"));
    zx::Field* shown = client_format->fieldByName(QStringLiteral("showongrid"));
    client_format->disableControls();
    // Controls are re-enabled on both the normal path and the exception path, and on the exception
    // path the exception goes on to the guard.
    try {
        for (client_format->first(); !client_format->eof(); client_format->next()) {
            // Without a Grid every tick starts cleared.
            const zx::GridColumn* c = Grid ? Grid->findColumn(fieldId->asString()) : nullptr;
            client_format->edit();
            shown->setAsInteger(c && c->visible() ? 1 : 0);
            client_format->post();
        }
        // The loop leaves the cursor at the end, so it goes back to the first row.
        client_format->first();
    } catch (...) {
        client_format->enableControls();
        throw;
    }
    client_format->enableControls();
}

void Tgridcontrol::Button1Click()
{
    // An edit the grid refuses keeps the dialog open.
    if (!DBGridEh1->commitEdit())
        return;
    // Posts a tick still being edited, so the loop below reads it from the rows.
    client_format->checkBrowseMode();
    // Without a Grid, or with the list never opened, nothing changes and the dialog just closes.
    if (Grid && client_format->isActive()) {
        const int idIndex = client_format->fieldIndex(QStringLiteral("fieldid"));
        const int shownIndex = client_format->fieldIndex(QStringLiteral("showongrid"));
        zx::Connection* conn = zx::Connection::byName(m_connectionName);
        const zx::DataSet* rows = Grid->dataSet();
        // Rows are read by index, so the cursor does not move.
        for (int row = 0; row < client_format->rowCount(); ++row) {
            const QString field = client_format->text(row, idIndex);
            const bool tick = client_format->text(row, shownIndex) == QLatin1String("1");
            // A field with a column only has its visibility set, and an unticked field without a
            // column is passed over. A ticked field without a column is rebuilt only when the
            // connection is open, the grid has a dataset and that dataset holds the field;
            // otherwise it is skipped.
            if (zx::GridColumn* c = Grid->findColumn(field)) {
                c->setVisible(tick);
            } else if (tick && conn && rows && rows->findField(field)) {
                // A field a saved layout left out gets its column back, at the end, as its
                // definition builds it.
                zx::svc::addDefinedColumn(*Grid, *client_format, row, *conn, zx::svc::templateLayoutStyle());
            }
        }
    }
    // Closes after applying; nothing is written to the database.
    close();
}
