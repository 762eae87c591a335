/*
 * Shows a header record whose datalink field values select the rows of the form's detail table in
 * the grid dbg1. Init builds the definitions, BaseSQL, the header panel and the grid columns. If
 * preset values were passed in, it writes them into the header and opens the matching rows at
 * once, and it can return a single match straight away. After Init, client_HDChange rebuilds
 * detailQuery and reopens the rows each time the header is complete. attachDetailHandlers wires
 * client_DTChange to the calculated and summed fields once per form, and Ready keeps both change
 * handlers quiet while loading.
 */
#include "templates/lists/MyType10.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "shell/FieldTokens.h"
#include "shell/debug.h"
#include "shell/main.h"
#include "shell/myformat.h"
#include "shell/mygridcontrol.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/ParamPanel.h"
#include "templates/frame/QueryPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace svc = zx::svc;

Ttype10::Ttype10() : HeaderDetailFrame(ParamPanel::Variant::Type10)
{
    setObjectName(QStringLiteral("Ttype10"));
    usePrintButtonClick();
}

// ---------------------------------------------------------------- Init

void Ttype10::Init()
{
    // If the window setup fails, nothing else is built and the form is never shown.
    if (!initHeaderDetailWindow())
        return;
    initDefinitions();
    client_dttable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    initButtonRights();
    initOpenerLists();
    initPrintMenu();
    initTableKey();
    initCaption();
    initLinks();
    initSavedQueries();
    // The "where 1=1" lets every later condition be appended as " and ...", whether there are no
    // datalink fields or many.
    BaseSQL = QStringLiteral("select * from ") + gformTable(QStringLiteral("dttable"))
        + QStringLiteral(" where 1=1 ");
    client_dttable->setConnection(&conn());

    beginHeaderPanel();

    // When a saved layout applies, the loop below still registers the header definitions but
    // builds no default grid columns.
    LayoutLoaded = initgrid();
    if (!LayoutLoaded)
        dbg1->clearColumns();
    // Fields with headflag 0 become header panel editors. The others are detail fields, and one
    // gets a default column only when no layout loaded and it is summed or marked showongrid.
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() == 0) {
            Panel3->addDefinition(conn());
            continue;
        }
        if (LayoutLoaded)
            continue;
        if (data_gfield->fieldByName(QStringLiteral("sumfield"))->asInteger() == 1
            || data_gfield->fieldByName(QStringLiteral("showongrid"))->asInteger() == 1)
            buildDefaultColumn();
    }

    openHeaderRecord();

    // With preset values, the header is filled and the detail opened here directly rather than
    // through client_HDChange.
    if (!PresetValues.isEmpty()) {
        for (int i = 0; i < PresetFieldList.size(); ++i)
            client_hdtable->fieldByName(PresetFieldList.at(i))->setAsString(PresetValueList.value(i));
        QString sql = detailQuery();
        sql += seekCondition();
        zx::tpl::openWith(*client_dttable, conn(), sql);
        attachDetailHandlers();
        // When exactly one row matches, the return button is shown, the form was not opened by a
        // button (ByButton 0) and a target exists, the row is returned and the form closed before
        // show() is reached.
        if (client_dttable->recordCount() == 1 && shown(BT_return) && ByButton == 0 && TargetData) {
            BT_returnClick();
            return;
        }
        initKeyFields();
        Ready = true;
        client_dttable->first();
    }

    // Reached on both paths. Without presets the detail stays unopened until the header is
    // complete.
    Ready = true;
    addTaskButton(gformText(QStringLiteral("formname")), QString());
    show();
}

void Ttype10::initButtonRights()
{
    showEditButtons();
    applyShowFlags();
    applyQueryForm();
    applyGridOperations();
}

void Ttype10::addBuiltInActions()
{
    // Both for a user with full rights only.
    if (mainform && mainform->FullRights == 1)
        addBuiltInKeys({ActionMetaForm, ActionDelete});
}

bool Ttype10::initgrid()
{
    // The grid shows the detail rows.
    return zx::svc::applyDefaultLayout(*dbg1, *data_gfield, FormId, FormType, 1);
}

// ---------------------------------------------------------------- header and detail

QString Ttype10::detailQuery() const
{
    // Each datalink field is matched case-insensitively against the detail definitions. For
    // example, datalink deptid with detail type "int" and header text 12 adds " and deptid=12"
    // through zx::sql::number. A field missing from the definitions, or of another type, is
    // quoted.
    const QList<QStringList> details =
        definitions(true, {QStringLiteral("fieldid"), QStringLiteral("data_type")});
    QString sql = BaseSQL;
    for (const QString& f : Panel3->DataLinkFields) {
        bool isInt = false;
        for (const QStringList& d : details)
            if (d.at(0).compare(f, Qt::CaseInsensitive) == 0) {
                isInt = d.at(1) == QLatin1String("int");
                break;
            }
        const QString value = Panel3->headerText(f);
        sql += QStringLiteral(" and ") + zx::sql::identifier(f) + QLatin1Char('=')
            + (isInt ? zx::sql::number(value) : zx::sql::quoted(value));
    }
    return sql;
}

void Ttype10::client_HDChange(zx::Field&)
{
    // Header edits leave the detail as it is until Ready is set and the panel reports every link
    // value filled.
    if (!Ready || !Panel3->headerComplete())
        return;
    run([this] { reloadDetail(); });
}

void Ttype10::reloadDetail()
{
    // Built first: a value the query cannot take leaves the rows as they are.
    const QString sql = detailQuery();
    // A table that was never opened has no pending edits to discard and no handlers attached yet.
    const bool firstTime = !client_dttable->isActive();
    if (!firstTime)
        client_dttable->discardPending();
    zx::tpl::openWith(*client_dttable, conn(), sql);
    client_dttable->first();
    if (firstTime)
        attachDetailHandlers();
    initKeyFields();
    dtTableAfterScroll();
}

void Ttype10::attachDetailHandlers()
{
    // m_detailHandlers makes onFieldChange get called once per field, however often Init,
    // reloadDetail or BT_findClick reopen the rows.
    if (m_detailHandlers)
        return;
    m_detailHandlers = true;
    for (const QStringList& d : definitions(
             true, {QStringLiteral("fieldid"), QStringLiteral("calcuField"), QStringLiteral("sumfield")})) {
        // Only fields with calcuField or sumfield equal to 1 get the change handler.
        if (d.at(1).toInt() != 1 && d.at(2).toInt() != 1)
            continue;
        client_dttable->onFieldChange(d.at(0), [this](zx::Field& f) { client_DTChange(f); });
    }
}

void Ttype10::client_DTChange(zx::Field& field)
{
    if (!Ready)
        return;
    const QString name = field.fieldName();
    // Totals are recalculated for every handled field. The edit-and-post below is only for summed
    // fields that are grid columns.
    mainform->calctotal(caller(), name, svc::Side::Detail);
    bool summed = false;
    for (const QStringList& d : definitions(true, {QStringLiteral("fieldid"), QStringLiteral("sumfield")}))
        if (d.at(0).compare(name, Qt::CaseInsensitive) == 0 && d.at(1).toInt() == 1)
            summed = true;
    if (!summed)
        return;
    for (zx::GridColumn* c : dbg1->columns())
        if (c->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
            // Posted, so that the footer takes the new value at once.
            client_dttable->edit();
            client_dttable->post();
            return;
        }
}

void Ttype10::dtTableAfterScroll()
{
    // The base scroll handling runs only after Init has set Ready and only when at least one row
    // exists.
    if (Ready && client_dttable && client_dttable->recordCount() >= 1)
        HeaderDetailFrame::dtTableAfterScroll();
}

// ---------------------------------------------------------------- tool bar

void Ttype10::BT_ADDClick()
{
    // Adding a row needs the header check to pass. AddRefused is handed to it for the refusal.
    if (!headerChecked(AddRefused))
        return;
    if (client_dttable && client_dttable->isActive())
        client_dttable->append();
}

void Ttype10::BT_DelClick()
{
    // Deleting uses the same header check as adding, and it also needs the delete button shown and
    // at least one row.
    if (!headerChecked(AddRefused))
        return;
    if (client_dttable && client_dttable->isActive() && shown(BT_Del) && client_dttable->rowCount() > 0)
        client_dttable->deleteRecord();
}

ListFrame::SaveRules Ttype10::saveRules() const
{
    SaveRules rules = HeaderDetailFrame::saveRules();
    // Every other rule is the base frame's; only whole is cleared.
    rules.whole = false;
    return rules;
}

void Ttype10::BT_cancelClick()
{
    if (client_dttable && client_dttable->isActive())
        client_dttable->discardEdit();
}

void Ttype10::BT_findClick()
{
    if (!headerChecked(QueryRefused))
        return;
    // While the query panel is hidden, the base class handles the click. With the panel open, the
    // click applies its conditions below.
    if (Panelquery->isHidden()) {
        ListFrame::BT_findClick();
        return;
    }
    if (!client_dttable)
        return;
    // A refused condition leaves the rows with their edits as they were.
    const QString sql = closeQueryPanel(*client_dttable, BaseSQL + Panel3->linkConditions());
    zx::tpl::openWith(*client_dttable, conn(), sql);
    client_dttable->first();
    attachDetailHandlers();
    initKeyFields();
}

void Ttype10::BT_returnClick()
{
    // After returnClick hands the rows and grid to the return target, the form closes.
    if (!shown(BT_return) || !client_dttable || !client_dttable->isActive())
        return;
    mainform->returnClick(client_dttable, dbg1, svc::returnTargetOf(*this));
    close();
}

// ---------------------------------------------------------------- grid lookups

void Ttype10::dbg1EditButtonClick()
{
    const QString field = dbg1->selectedField();
    // Reference data is emptied only on an editable form with a current row (recNo from 1), inside
    // the ReadyOff scope.
    if (client_dttable && client_dttable->isActive() && client_dttable->recNo() >= 1 && Editable) {
        ReadyOff off(*this, true);
        mainform->emptyrefdata(caller(), field, svc::Side::Detail);
    }
    // Ready is set in both branches before the lookup, so the values it writes reach the change
    // handlers.
    Ready = true;
    mainform->ButtonClick(caller(), field, svc::Side::Detail, svc::ByButton::Button, dbg1);
}

void Ttype10::lookUpCell(const QString& field)
{
    // Rows that were never opened take no Enter.
    if (!client_dttable || !client_dttable->isActive())
        return;
    // An empty table in Browse gets a new row; otherwise the current row is put in edit. Either
    // way, it is posted before the lookup runs.
    if (client_dttable->state() == zx::DataSetState::Browse && client_dttable->isEmpty())
        client_dttable->append();
    else
        client_dttable->edit();
    client_dttable->post();
    if (Editable) {
        ReadyOff off(*this, true);
        mainform->emptyrefdata(caller(), field, svc::Side::Detail);
    }
    Ready = true;
    mainform->ButtonClick(caller(), field, svc::Side::Detail, svc::ByButton::Enter, dbg1);
}

