// The main window's published services: splitters, grid columns and the required-field
// check, the user's rights and hidden columns, and the counters, codes, periods,
// formulas and query conditions, which live as plain functions beside this window.
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "shell/Counters.h"
#include "shell/Formula.h"
#include "shell/GridColumns.h"
#include "shell/Periods.h"
#include "shell/QueryCondition.h"
#include "shell/TextTokens.h"
#include "shell/main.h"
#include "shell/main_util.h"

#include <QSqlQuery>

using zx::mainsvc::connection;
using zx::mainsvc::FilterOff;

namespace {

// Reads the named column of the current record of defs as text.
QString textOf(const zx::DataSet& defs, const char* column)
{
    return defs.fieldByName(QLatin1String(column))->asString();
}

} // namespace

// ---- the signed-in user's lists and the procedures ------------------------------------

void Tmainform::loadUserData()
{
    // Both lists are created on the first call and owned by the window as their Qt parent; later
    // calls reuse them.
    if (!data_formright) {
        data_formright = new zx::DataSet(this);
        data_formright->setObjectName(QStringLiteral("data_formright"));
    }
    if (!data_hidedata) {
        data_hidedata = new zx::DataSet(this);
        data_hidedata->setObjectName(QStringLiteral("data_hidedata"));
    }
    // Procedures are dropped and lists closed before the connection check, so a call without a
    // connection keeps no rights, hidden columns or procedures from an earlier sign-in.
    rowidproc.reset();
    doccodeproc.reset();
    data_formright->close();
    data_hidedata->close();
    if (!CN_main)
        return;

    data_formright->setConnection(CN_main);
    // The user's rights rows, matched by UserCode bound as a parameter rather than pasted into the
    // SQL.
    data_formright->setCommandText(
        QStringLiteral("select formid,adddata,deldata,modifydata,savedata,adddoc,deldoc,postdata from _sysformright "
                       "where usercode=?"));
    data_formright->setParams({UserCode});
    data_formright->open();

    data_hidedata->setConnection(CN_main);
    data_hidedata->setCommandText(QStringLiteral("select formid,hidefields from _syshidefield where usercode=?"));
    data_hidedata->setParams({UserCode});
    data_hidedata->open();

    // Both procedures exist only if a connection did at the last call; otherwise they stay empty.
    rowidproc = std::make_unique<zx::StoredProc>(*CN_main, QStringLiteral("GetXXXX;1"));
    rowidproc->refreshParameters();
    doccodeproc = std::make_unique<zx::StoredProc>(*CN_main, QStringLiteral("sp_newdoccode;1"));
    doccodeproc->refreshParameters();
}

// Walks up the parent chain, and the nearest form template decides: live while it is not closed.
// An object under no template counts as live, and null never does.
bool Tmainform::isLive(const QObject* target)
{
    if (!target)
        return false;
    for (const QObject* o = target; o; o = o->parent())
        if (const auto* w = qobject_cast<const zx::FormTemplate*>(o))
            return !w->isClosed();
    return true;
}

// ---- splitters --------------------------------------------------------------------------

QStringList Tmainform::StrSplit(const QString& S, const QString& Sep) const
{
    // The three splitters forward unchanged to the free functions of the same names in zx::svc.
    return zx::svc::StrSplit(S, Sep);
}

QStringList Tmainform::StrSplit2(const QString& S) const
{
    return zx::svc::StrSplit2(S);
}

QStringList Tmainform::StrSplit3(const QString& S, const QString& Sep) const
{
    return zx::svc::StrSplit3(S, Sep);
}

// ---- grid columns and required fields ----------------------------------------------------

void Tmainform::buildColumn(zx::DataGrid* Grid, zx::DataSet* FieldDefs)
{
    if (!Grid || !FieldDefs)
        return;
    // Adds one column, for the current row of FieldDefs only, in the window's colours; connection
    // throws a DbError when the window has none.
    zx::svc::addDefinedColumn(*Grid, *FieldDefs, FieldDefs->currentRow(), connection(*this),
                              {ReadOnlyColor, KeyInputColor, FooterColor, true});
}

void Tmainform::gridvisible(zx::DataGrid* Grid, int FormId)
{
    // Without a loaded hidden-field list, which only loadUserData with a connection gives, nothing
    // is hidden.
    if (!Grid || !data_hidedata || !data_hidedata->isActive())
        return;
    QStringList names;
    {
        // The filter text is set before the guard and filtering is switched on after it, so
        // leaving the block, also by an exception, lifts the filter. FormId 12 gives formid=12,
        // and several rows for one form add up.
        data_hidedata->setFilter(QStringLiteral("formid=") + QString::number(FormId));
        FilterOff off(*data_hidedata);
        data_hidedata->setFiltered(true);
        for (data_hidedata->first(); !data_hidedata->eof(); data_hidedata->next()) {
            const QString list = textOf(*data_hidedata, "hidefields");
            // A list such as a;b hides both columns; an empty list adds nothing.
            if (!list.isEmpty())
                names += StrSplit(list, QStringLiteral(";"));
        }
    }
    // A listed name the grid has no column for is passed over.
    for (const QString& name : names)
        if (zx::GridColumn* c = Grid->findColumn(name))
            c->setVisible(false);
}

// Returns true when a required value is missing and a message was shown, and false when all are
// present; a missing, closed or empty dataset also gives false.
bool Tmainform::keyinputcheck(zx::DataSet* Data, zx::DataSet* FieldDefs, int HeadFlag)
{
    if (!Data || !FieldDefs || !Data->isActive() || Data->isEmpty())
        return false;
    QList<QPair<QString, QString>> required;  // fieldid, fieldname
    {
        // The required fields are copied out while filtered, so the checks below do not move
        // FieldDefs; HeadFlag 1 gives (keyinput=1) and (headflag=1).
        FieldDefs->setFilter(QStringLiteral("(keyinput=1) and (headflag=") + QString::number(HeadFlag)
                             + QStringLiteral(")"));
        FilterOff off(*FieldDefs);
        FieldDefs->setFiltered(true);
        for (FieldDefs->first(); !FieldDefs->eof(); FieldDefs->next())
            required.append({textOf(*FieldDefs, "fieldid"), textOf(*FieldDefs, "fieldname")});
    }
    for (const auto& [id, name] : required) {
        // The current record is checked first; the message uses the field's display name.
        if (Data->fieldByName(id)->asString().isEmpty()) {
            zx::showMessage(name + QStringLiteral("是必录数据，没有录入"));
            return true;
        }
    }
    // The save writes every new or changed row, not only the current one: the first of
    // them that lacks a required value becomes current, so that the clerk sees which.
    for (int row = 0; row < Data->rowCount(); ++row) {
        // The current row was checked above and unchanged rows are not saved, so both are skipped.
        if (row == Data->currentRow() || Data->rowStatusAt(row) == zx::RowStatus::Unchanged)
            continue;
        for (const auto& [id, name] : required) {
            if (Data->text(row, Data->fieldIndex(id)).isEmpty()) {
                Data->gotoBookmark(Data->bookmarkAt(row));
                zx::showMessage(name + QStringLiteral("是必录数据，没有录入"));
                return true;
            }
        }
    }
    return false;
}

// ---- formulas and query conditions ------------------------------------------------------

void Tmainform::calctotal(const zx::svc::Caller& Caller, const QString& FieldName, zx::svc::Side Side)
{
    // Any message from the formula service is shown to the user through showMessage.
    zx::svc::calctotal(connection(*this), Caller, FieldName, Side, [](const QString& text) { zx::showMessage(text); });
}

void Tmainform::queryclick(zx::DataSet* Query, zx::DataSet* Conditions, const QString& BaseSQL)
{
    // A missing dataset is ignored. The allowed columns are those queryColumns reads for the query
    // and its base SQL over the window's connection.
    if (!Query || !Conditions)
        return;
    // A condition may name only the list's own columns: what it names goes into SQL.
    zx::svc::queryclick(*Query, *Conditions, BaseSQL, zx::svc::queryColumns(connection(*this), *Query, BaseSQL));
}

// ---- counters, document codes, periods ------------------------------------------------

QString Tmainform::getrowid()
{
    // Each counter and the document code forward to zx::svc with the window's connection, so
    // before sign-in they throw a DbError instead of running.
    return zx::svc::getrowid(connection(*this));
}

QString Tmainform::getrowid(const QString& table, const QString& column)
{
    return zx::svc::getrowid(connection(*this), table, column);
}

QString Tmainform::gettreeid()
{
    return zx::svc::gettreeid(connection(*this));
}

QString Tmainform::getautoid()
{
    return zx::svc::getautoid(connection(*this));
}

QString Tmainform::gettable()
{
    return zx::svc::gettable(connection(*this));
}

QString Tmainform::newdoccode(int FormId)
{
    return zx::svc::newdoccode(connection(*this), FormId);
}

QString Tmainform::preperiod(const QString& Period) const
{
    // Periods are worked out without the connection.
    return zx::svc::preperiod(Period);
}

QString Tmainform::nextperiod(const QString& Period) const
{
    return zx::svc::nextperiod(Period);
}

void Tmainform::buildrowid(zx::DataSet* Data)
{
    // A null dataset is ignored; the document form needs both the definitions and the data.
    if (Data)
        zx::svc::buildrowid(connection(*this), *Data);
}

void Tmainform::buildrowid_doc(zx::DataSet* FieldDefs, zx::DataSet* Data, const QString& DocCode)
{
    if (FieldDefs && Data)
        zx::svc::buildrowid_doc(connection(*this), *FieldDefs, *Data, DocCode);
}
