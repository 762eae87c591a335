#include "templates/queries/mytype38.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FormFields.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/Messages.h"
#include "shell/QueryCondition.h"
#include "shell/RecordAccess.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/FieldPanel.h"
#include "templates/frame/QueryPanel.h"
#include "templates/queries/QueryRefused.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include <tuple>

using zx::tpl::newDataSet;
using zx::tpl::openWith;

// The actions hand over the parameter record only; the link menu also the result row.
Ttype38::Ttype38() : FunctionReportFrame(TemplateKind::Type38, {.metaFormTagLinks = false, .linkResultRows = false})
{
    setObjectName(QStringLiteral("Ttype38"));

    data_procpara = newDataSet(this, "data_procpara");
    data_reportlist = newDataSet(this, "data_reportlist");
    data_reportdetail = newDataSet(this, "data_reportdetail");
    data_groupvalue = newDataSet(this, "data_groupvalue");

    // The summary definitions above the condition editor, the whole forming the condition view.
    Panel5 = new QFrame(Panelquery);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(192);
    auto* p5 = new QVBoxLayout(Panel5);
    p5->setContentsMargins(0, 0, 0, 0);
    dbgformat = new zx::DataGrid(Panel5);
    dbgformat->setObjectName(QStringLiteral("dbgformat"));
    dbgformat->setDataSet(data_reportlist);
    dbgformat->setAllowedOperations({});
    dbgformat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The clerk picks a summary by its name: the definitions' columns under captions, the
    // form id (the same on every row) left out.
    const std::tuple<const char*, QString, int> formatColumns[] = {
        {"StatisName", QStringLiteral("汇总格式"), 200},
        {"StatisID", QStringLiteral("编号"), 60},
        {"CrossField", QStringLiteral("交叉字段"), 120},
    };
    for (const auto& [field, title, width] : formatColumns) {
        zx::GridColumn* c = dbgformat->addColumn(QString::fromLatin1(field));
        c->setTitle(title);
        c->setWidth(width);
    }
    p5->addWidget(dbgformat);
    static_cast<QBoxLayout*>(Panelquery->layout())->insertWidget(0, Panel5);
    Panelquery->BT_queryadd->setObjectName(QStringLiteral("Button1"));
}

QString Ttype38::fieldQuery() const
{
    // Every column: the text once named them one by one, all of gfield's.
    return zx::fieldsSql({.formid = FormId, .order = zx::FieldOrder::HeadflagStatisid, .computedColumns = true});
}

QString Ttype38::linkQuery() const
{
    return profileLinkQuery();
}

void Ttype38::Init()
{
    runInit([this] { steps(); });
}

void Ttype38::steps()
{
    initWindow();
    DetailData = client_dttable;
    ThirdData = nullptr;
    Editable = true;
    initDefinitions();
    requireDefinition(); // the summary's function is the form's row

    FunctionName = gformText(QStringLiteral("HDtable"));
    openWith(*data_procpara, conn(),
           QStringLiteral("select replace(parameter_name,'@','') as parameter_name,data_type,character_maximum_length,"
                          "numeric_precision,numeric_scale,parameter_mode from INFORMATION_SCHEMA.PARAMETERS where "
                          "specific_name=")
               + zx::sql::quoted(FunctionName) + QStringLiteral("  order by ordinal_position "));
    initCaption();
    // Reports of the form print the parameters (hdtable) and the result (DTtable).
    initPrintMenu();
    initLinks();

    initSavedQueries();
    Panelquery->setHost(*traits().conditionPanel); // conditions name the function's result columns

    openWith(*data_reportlist, conn(),
           QStringLiteral("select * from _sysStatis where formid = %1 order by StatisName ").arg(FormId));
    data_reportlist->first();
    openWith(*data_reportdetail, conn(),
           QStringLiteral("select * from _sysStatisdetail where formid = %1 order by Sequence ").arg(FormId));

    AccessFilter = QStringLiteral(" where 1=1 ")
        + zx::svc::accessConditions(conn(), FormId, mainform ? mainform->UserCode : QString(),
                                    mainform && mainform->FullRights == 1, zx::svc::AccessRule::ExceptFullRights);

    Panel3->build();
    mainform->gridvisible(dbg1, FormId);

    Ready = true;
    addTaskButton(taskCaption());
    // The condition view first: the result grid comes with the first run.
    dbg1->hide();
    Panelquery->setVisible(traits().conditionPanel->shownAtOpening);
    Panelquery->raise();
    show();
}

void Ttype38::BT_findClick()
{
    if (showQueryPanel())
        return;
    Panelquery->dbgleft->dropBlankRow();
    Panelquery->hide();
}

zx::query::SummaryRun Ttype38::currentRun()
{
    zx::query::SummaryRun run;
    const QList<zx::query::SummaryArgument> args = zx::query::summaryArguments(*data_procpara, *client_hdtable);
    const QHash<QString, QString> captions = parameterCaptions();
    if (const QString reversed = zx::query::reversedRange(args, captions); !reversed.isEmpty())
        throw zx::query::QueryRefused(reversed);
    run.call = zx::query::summaryCall(FunctionName, args, captions);
    // The function's body within the statement: on ten years of rows the function's own
    // hand-over of every value doubles the time, and the cross tab's many times over.
    const QString inlined = zx::query::inlineCall(
        conn().scalar(QStringLiteral("select body from _sysprocedure where name = ? and kind = 'function'"),
                      {FunctionName})
            .toString(),
        args, captions);
    if (!inlined.isEmpty())
        run.call = inlined;
    run.accessFilter = AccessFilter;

    // The definition chosen in dbgformat; none when the form has none.
    const bool chosen = data_reportlist->isActive() && data_reportlist->currentRow() >= 0;
    const auto definition = [&](const char* column) {
        return chosen ? data_reportlist->fieldByName(QString::fromLatin1(column))->asString() : QString();
    };
    const QString statisId = definition("StatisID");
    run.definition = definition("StatisName");
    run.crossField = definition("CrossField").trimmed();

    // The result columns of the function: what a condition may name, and their footer flags.
    QHash<QString, bool> sumOf;
    QList<zx::svc::ConditionField> fields;
    QHash<QString, QString> formatOf;
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() != 1)
            continue;
        const QString id = data_gfield->fieldByName(QStringLiteral("fieldid"))->asString();
        run.conditionFields << id;
        fields << zx::svc::ConditionField{id, data_gfield->fieldByName(QStringLiteral("fieldname"))->asString(),
                                          data_gfield->fieldByName(QStringLiteral("data_type"))->asString()};
        sumOf.insert(id.toLower(), data_gfield->fieldByName(QStringLiteral("sumfield"))->asInteger() == 1);
        formatOf.insert(id.toLower(), data_gfield->fieldByName(QStringLiteral("displayformat"))->asString().trimmed());
    }
    // A field typed by hand counts as the one the chooser would have set; a row naming
    // none is refused by name when the statement is built.
    Panelquery->dbgleft->dropBlankRow();
    zx::svc::resolveConditionFields(*Panelquery->client_querytable, fields);
    run.conditions = zx::svc::conditionRows(*Panelquery->client_querytable);

    data_reportdetail->setFilter(QStringLiteral("StatisID =") + zx::sql::quoted(statisId));
    data_reportdetail->setFiltered(true);
    for (data_reportdetail->first(); !data_reportdetail->eof(); data_reportdetail->next()) {
        zx::query::SummaryColumnDef c;
        c.fieldid = data_reportdetail->fieldByName(QStringLiteral("fieldid"))->asString().trimmed();
        c.statisType = data_reportdetail->fieldByName(QStringLiteral("StatisType"))->asString();
        c.caption = data_reportdetail->fieldByName(QStringLiteral("FieldCaption"))->asString();
        c.width = data_reportdetail->fieldByName(QStringLiteral("DisplayWidth"))->asInteger();
        c.sumfield = sumOf.value(c.fieldid.toLower(), false);
        c.displayFormat = formatOf.value(c.fieldid.toLower());
        run.columns << c;
    }
    return run;
}

QHash<QString, QString> Ttype38::parameterCaptions() const
{
    QHash<QString, QString> captions;
    const int id = data_gfield->fieldIndex(QStringLiteral("fieldid"));
    const int name = data_gfield->fieldIndex(QStringLiteral("fieldname"));
    const int level = data_gfield->fieldIndex(QStringLiteral("headflag"));
    for (int r = 0; r < data_gfield->rowCount(); ++r)
        if (data_gfield->value(r, level).toInt() == 0 && !data_gfield->text(r, name).isEmpty())
            captions.insert(data_gfield->text(r, id).toLower(), data_gfield->text(r, name));
    return captions;
}

void Ttype38::resetGrid()
{
    // Closed, the result has no fields the grid would show by themselves, and no rows
    // for the counter to count.
    client_dttable->close();
    dbg1->clearColumns();
    dbg1->setEnabled(false);
    Label1->clear();
    m_printedConditions.clear();
}

QString Ttype38::runWords(const zx::query::SummaryRun& run) const
{
    static const QString flagMark = QStringLiteral("(1/0)");
    QStringList words;
    const int id = data_gfield->fieldIndex(QStringLiteral("fieldid"));
    const int name = data_gfield->fieldIndex(QStringLiteral("fieldname"));
    const int level = data_gfield->fieldIndex(QStringLiteral("headflag"));
    const int shown = data_gfield->fieldIndex(QStringLiteral("visible"));
    for (int r = 0; r < data_gfield->rowCount(); ++r) {
        if (data_gfield->value(r, level).toInt() != 0 || (shown >= 0 && data_gfield->value(r, shown).toInt() != 1))
            continue;
        const zx::Field* f = client_hdtable->findField(data_gfield->text(r, id));
        const QString value = f ? zx::query::argumentText(f->value()).trimmed() : QString();
        if (value.isEmpty())
            continue; // an empty end date means the one day: nothing to say
        QString caption = data_gfield->text(r, name).trimmed();
        if (caption.isEmpty())
            caption = data_gfield->text(r, id);
        if (caption.endsWith(flagMark) && (value == QLatin1String("1") || value == QLatin1String("0")))
            words << caption.chopped(flagMark.size()) + QStringLiteral("：") +
                         (value == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否"));
        else
            words << caption + QStringLiteral("：") + value;
    }
    if (const QString conditions = zx::svc::conditionWords(run.conditions); !conditions.isEmpty())
        words << QStringLiteral("条件：") + conditions;
    return words.join(QStringLiteral("；"));
}

void Ttype38::BT_openClick()
{
    if (client_hdtable->isActive())
        client_hdtable->checkBrowseMode();
    resetGrid();

    zx::query::SummaryStatement statement;
    QString words;
    try {
        const zx::query::SummaryRun run = currentRun();
        words = runWords(run);
        data_groupvalue->close();
        statement = crossTabInOnePass(run);
        if (statement.sql.isEmpty()) {
            QStringList crossValues;
            if (!run.crossField.isEmpty()) {
                const QString sql = zx::query::crossValuesQuery(run);
                openWith(*data_groupvalue, conn(), sql);
                for (data_groupvalue->first(); !data_groupvalue->eof(); data_groupvalue->next())
                    crossValues << data_groupvalue->field(0)->asString();
            }
            statement = zx::query::summaryStatement(run, crossValues);
        }
    } catch (const zx::FieldError& e) {
        // Refused before anything was sent: the argument, condition or definition is named.
        zx::showMessage(e.message(), this);
        return;
    }

    // The form's sort fields that this definition's result has: a definition that does
    // not group by one of them keeps the database's order for it.
    client_dttable->close();
    client_dttable->setIndexFieldNames(QString());
    openWith(*client_dttable, conn(), statement.sql);
    QStringList sortFields;
    for (const QString& f : gformText(QStringLiteral("index1")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (client_dttable->findField(f.trimmed()))
            sortFields << f.trimmed();
    client_dttable->setIndexFieldNames(sortFields.join(QLatin1Char(';')));
    client_dttable->first();
    showResult(statement);
    m_printedConditions = words;
}

zx::query::SummaryStatement Ttype38::crossTabInOnePass(const zx::query::SummaryRun& run)
{
    const QString sql = zx::query::crossPartsQuery(run);
    if (sql.isEmpty())
        return {};
    // The rows as SQL gives them, each value of its own type: written back into the cross
    // tab's statement, a sum stays as exact as it was read.
    QList<QVariantList> parts;
    QSqlQuery q = conn().query(sql);
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        parts << row;
    }
    // A read stopped midway (取消) has not all the rows: nothing is shown of it.
    if (const QSqlError e = q.lastError(); e.isValid())
        throw zx::DbError::refused(e.nativeErrorCode().toInt(), e.databaseText().isEmpty() ? e.text() : e.databaseText(),
                                   sql);
    if (parts.size() <= kMostCrossParts)
        return zx::query::crossTabOfParts(run, parts);
    // Too many to write into a statement: the values of the pass, and the statement over
    // every row.
    return zx::query::summaryStatement(run, zx::query::crossValuesOfParts(run, parts));
}

void Ttype38::showResult(const zx::query::SummaryStatement& statement)
{
    bool footer = false;
    for (const zx::query::SummaryColumn& c : statement.columns) {
        zx::GridColumn* col = dbg1->addColumn(c.fieldName);
        col->setTitle(c.title);
        col->setWidth(c.width);
        col->setTitleButton(true);
        if (!c.displayFormat.isEmpty())
            col->setDisplayFormat(c.displayFormat);
        if (c.footer) {
            col->setFooterSum(true, c.displayFormat);
            footer = true;
        }
    }
    if (footer)
        dbg1->setFooterColor(FooterColor);
    // Hidden columns of the form apply to the columns this run made.
    mainform->gridvisible(dbg1, FormId);
    dbg1->setEnabled(true);
    Panelquery->hide();
    dbg1->show();
    showRowCounter();
}

void Ttype38::PrintMenuItemsClick(QAction* item)
{
    // The report's headings and sums are those of its definition: printed over the
    // result of another they would name its figures wrongly.
    const QString report = item->data().toString();
    if (data_reportlist->isActive() && data_reportlist->locate(QStringLiteral("StatisName"), report)) {
        BT_openClick();
        if (!client_dttable->isActive())
            return; // refused, and said why
    }
    TemplateFrame::PrintMenuItemsClick(item);
}
