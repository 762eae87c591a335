/*
 * Builds a query panel: a left grid editing condition rows of client_querytable (join, negation,
 * field, operator, value) beside a right grid listing the saved queries of client_queryInit, above
 * three buttons. The host calls setHost, then openConditions, which opens the saved list and an
 * empty condition set. Each button and grid handler runs inside zx::guard. The Operators rule
 * decides how the operator column's pick list follows the row's field type, and an inert panel
 * refuses adding, saving, choosing a field and loading, but still deletes.
 */
#include "templates/frame/QueryPanel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGrid.h"
#include "shell/QueryCondition.h"
#include "shell/datatypequery.h"
#include "shell/myformsave.h"
#include "templates/frame/DataSetHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The operators of the condition grid's layout, offered whatever the field's type.
QStringList fixedOperators()
{
    return {QStringLiteral("匹配"), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
            QStringLiteral("<="), QStringLiteral(">=")};
}

} // namespace

QueryPanel::QueryPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panelquery"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    // The conditions and the saved queries, both parented to the panel.
    client_querytable = zx::tpl::newDataSet(this, "client_querytable");
    client_queryInit = zx::tpl::newDataSet(this, "client_queryInit");

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(8);
    Splitter1->setChildrenCollapsible(false);

    dbgleft = new zx::DataGrid(Splitter1);
    dbgleft->setObjectName(QStringLiteral("dbgleft"));
    dbgleft->setDataSet(client_querytable);
    struct Col {
        const char* field;
        const char* title;
        int width;
    };
    // Order matters: columns 0 to 4 are joinflag to fieldvalue, and column(3) is read as the
    // operator column everywhere below.
    const Col cols[] = {{"joinflag", "连接", 31},
                        {"notflag", "取反", 31},
                        {"fieldname", "字段", 116},
                        {"conflag", "条件", 31},
                        {"fieldvalue", "值", 253}};
    for (const Col& c : cols) {
        zx::GridColumn* col = dbgleft->addColumn(QString::fromUtf8(c.field));
        col->setTitle(QString::fromUtf8(c.title));
        col->setWidth(c.width);
    }
    fitOperatorColumn();
    dbgleft->column(0)->setPickList({QStringLiteral("与"), QStringLiteral("或")});
    dbgleft->column(1)->setCheckValues(QStringLiteral("1"), QStringLiteral("0"));
    dbgleft->column(2)->setEditButton(true);

    dbgright = new zx::DataGrid(Splitter1);
    dbgright->setObjectName(QStringLiteral("dbgright"));
    dbgright->setDataSet(client_queryInit);
    // No allowed operations leaves the saved-query list read-only.
    dbgright->setAllowedOperations({});
    zx::GridColumn* name = dbgright->addColumn(QStringLiteral("queryname"));
    name->setTitle(QStringLiteral("预存条件"));
    name->setWidth(160);
    Splitter1->addWidget(dbgleft);
    Splitter1->addWidget(dbgright);
    Splitter1->setSizes({480, 200});
    // Extra width goes to the saved-query list.
    Splitter1->setStretchFactor(1, 1);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(33);
    auto makeButton = [this](const char* objectName, const char* caption, int left) {
        auto* b = new QPushButton(QString::fromUtf8(caption), Panel3);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setGeometry(left, 4, 75, 25);
        // The buttons never become a dialog's default button.
        b->setAutoDefault(false);
        return b;
    };
    BT_queryadd = makeButton("BT_queryadd", "增加条件", 8);
    BT_querydel = makeButton("BT_querydel", "删除条件", 88);
    BT_querysave = makeButton("BT_querysave", "保存条件", 176);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Panel3);

    auto wire = [this](QPushButton* b, void (QueryPanel::*slot)()) {
        // One member pointer lets each button share the guarded call.
        connect(b, &QPushButton::clicked, this, [this, slot] { zx::guard(this, [this, slot] { (this->*slot)(); }); });
    };
    wire(BT_queryadd, &QueryPanel::BT_queryaddClick);
    wire(BT_querydel, &QueryPanel::BT_querydelClick);
    wire(BT_querysave, &QueryPanel::BT_querysaveClick);
    connect(dbgleft, &zx::DataGrid::editButtonClicked, this, [this](zx::GridColumn* c) {
        // Only the field column's edit button opens the field chooser.
        if (c && c->fieldName().compare(QLatin1String("fieldname"), Qt::CaseInsensitive) == 0)
            zx::guard(this, [this] { dbgleftColumns3EditButtonClick(); });
    });
    connect(dbgright, &QAbstractItemView::doubleClicked, this,
            [this] { zx::guard(this, [this] { dbgrightDblClick(); }); });
    // After every scroll the PerRow rule refits the operator choices to the new row.
    client_querytable->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { data_querytableAfterScroll(); });
}

// Stacks the grids: the condition grid keeps conditionHeight, the saved list takes extra space,
// and the narrower widths replace the side-by-side ones.
void QueryPanel::setStacked(int conditionHeight, int handleWidth)
{
    Splitter1->setOrientation(Qt::Vertical);
    Splitter1->setHandleWidth(handleWidth);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({conditionHeight, 200});
    const int widths[] = {31, 31, 81, 31, 114};
    for (int i = 0; i < 5; ++i)
        dbgleft->column(i)->setWidth(widths[i]);
    // The width just written may be narrower than the operators need, so it is refitted.
    fitOperatorColumn();
}

void QueryPanel::fitOperatorColumn()
{
    // The operator column holds its longest choice (匹配, 为空) beside the drop-down's
    // arrow: narrower, the clerk cannot read what he picks.
    QComboBox probe;
    probe.setFont(dbgleft->font());
    probe.setFrame(false);
    probe.addItems(zx::svc::conditionOperators());
    zx::GridColumn* op = dbgleft->column(3);
    // The column only grows, never shrinks below its set width.
    op->setWidth(std::max(op->width(), probe.sizeHint().width()));
}

void QueryPanel::setOperators(Operators rule)
{
    m_operators = rule;
    if (rule == Operators::FirstChosen)
        dbgleft->column(3)->setPickList(zx::svc::conditionOperators()); // until the chooser narrows it
    else if (rule != Operators::PerRow)
        dbgleft->column(3)->setPickList(fixedOperators());
}

void QueryPanel::setHost(const HostTraits& t)
{
    HeadFlag = t.headFlag;
    setOperators(t.operators);
    m_inert = t.inert;
    // An inert panel hides the field chooser's button too.
    dbgleft->column(2)->setEditButton(!t.inert);
}

void QueryPanel::openConditions(zx::Connection& conn)
{
    client_queryInit->close();
    client_queryInit->setConnection(&conn);
    zx::svc::openSavedQueries(*client_queryInit, UserName, FormId, FormType);

    // where 1=2 returns no rows but gives the dataset its columns.
    zx::tpl::openWith(*client_querytable, conn,
                      QStringLiteral("SELECT username, formid, formtype, queryname, queryid, joinflag, notflag, "
                                     "fieldid, fieldname, conflag, fieldvalue, sequence, data_type FROM "
                                     "_sysquerydetail where 1=2"));
}

void QueryPanel::BT_queryaddClick()
{
    if (m_inert)
        return;
    client_querytable->append();
    // The new row has no field yet, so no type to offer operators for.
    if (m_operators == Operators::ByChooser)
        dbgleft->column(3)->setPickList({});
    dbgleft->editNewRow();
}

void QueryPanel::BT_querydelClick()
{
    // A new row not yet posted counts as a row here too. An inert panel takes rows typed
    // in, Down and Insert among them, so it lets them go as well.
    if (client_querytable->isActive() && client_querytable->rowCount() > 0)
        client_querytable->deleteRecord();
}

void QueryPanel::BT_querysaveClick()
{
    if (m_inert)
        return;
    dbgleft->dropBlankRow();
    auto* d = new Tsavequey;
    d->FormId = FormId;
    d->FormType = FormType;
    d->UserName = UserName;
    d->Conditions = client_querytable;
    d->SavedQueries = client_queryInit;
    d->exec();
}

void QueryPanel::dbgleftColumns3EditButtonClick()
{
    if (m_inert)
        return;
    auto* d = new Tformquery;
    d->FormId = FormId;
    d->HeadFlag = HeadFlag;
    d->Conditions = client_querytable;
    d->ConditionGrid = dbgleft;
    d->exec();
    // Narrowing happens only for ByChooser and when a condition row is current.
    if (m_operators != Operators::ByChooser || client_querytable->currentRow() < 0)
        return;
    zx::Field* type = client_querytable->findField(QStringLiteral("data_type"));
    // Without a data_type field an empty type is passed.
    dbgleft->column(3)->setPickList(zx::svc::operatorList(type ? type->asString() : QString()));
}

void QueryPanel::data_querytableAfterScroll()
{
    if (m_operators != Operators::PerRow)
        return;
    zx::GridColumn* op = dbgleft->findColumn(QStringLiteral("conflag"));
    if (!op)
        return;
    zx::Field* type = client_querytable->findField(QStringLiteral("data_type"));
    // With no current row the list is asked for an empty type.
    op->setPickList(zx::svc::operatorList(type && client_querytable->currentRow() >= 0 ? type->asString() : QString()));
}

void QueryPanel::dbgrightDblClick()
{
    // Inert, closed or empty saved lists ignore the double click.
    if (m_inert || !client_queryInit->isActive() || client_queryInit->isEmpty())
        return;
    // The saved query is loaded by the name on the row the right grid is on.
    const QString name = client_queryInit->fieldByName(QStringLiteral("queryname"))->asString();
    zx::svc::loadSavedQuery(*client_querytable, UserName, FormId, FormType, name);
}
