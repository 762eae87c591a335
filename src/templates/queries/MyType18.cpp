#include "templates/queries/MyType18.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/FormFields.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/QueryCondition.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/FieldPanel.h"
#include "templates/queries/QueryRefused.h"
#include "templates/queries/ReportFunctions.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

// A link row may carry the meta-form's tag as well; the actions hand over the result
// rows as the link menu does.
Ttype18::Ttype18() : FunctionReportFrame(TemplateKind::Type18, {.metaFormTagLinks = true, .linkResultRows = true})
{
    // Existing rows only: the result takes no new rows and loses none.
    dbg1->setAllowedOperations(zx::DataGrid::OpUpdate);
}

QString Ttype18::fieldQuery() const
{
    return zx::fieldsSql({.formid = FormId});
}

void Ttype18::Init()
{
    runInit([this] { steps(); });
}

void Ttype18::steps()
{
    initWindow();
    DetailData = client_dttable;
    ThirdData = nullptr;
    Editable = true;
    initOpenerLists();
    initDefinitions();
    requireDefinition(); // the report's function and columns are the form's row
    initCaption();
    initPrintMenu();
    client_dttable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    initLinks();
    initConditionPanel();
    LayoutLoaded = initgrid();
    Panel3->build();
    if (!LayoutLoaded)
        buildResultColumns();

    if (TargetData) {
        applyPresets();
        BT_openClick();
        if (client_dttable->isActive() && client_dttable->recordCount() == 1 && shown(BT_return) && ByButton == 0) {
            BT_returnClick();
            return; // never shown, no strip button
        }
    }
    Ready = true;
    addTaskButton(taskCaption());
    show();
}

void Ttype18::buildResultColumns()
{
    dbg1->clearColumns();
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next()) {
        if (data_gfield->fieldByName(QStringLiteral("headflag"))->asInteger() == 0)
            continue;
        if (data_gfield->fieldByName(QStringLiteral("sumfield"))->asInteger() != 1
            && data_gfield->fieldByName(QStringLiteral("showongrid"))->asInteger() != 1)
            continue;
        mainform->buildColumn(dbg1, data_gfield);
    }
}

void Ttype18::applyPresets()
{
    if (!client_hdtable->isActive())
        return;
    for (int i = 0; i < PresetFieldList.size(); ++i) {
        zx::Field* f = client_hdtable->findField(PresetFieldList.at(i));
        if (!f)
            continue; // not a parameter: the function would not read it
        // A name without a value of its own gets an empty one.
        f->setAsString(PresetValueList.value(i));
    }
}

QString Ttype18::parameterText(const QString& name) const
{
    const zx::Field* f = client_hdtable->isActive() ? client_hdtable->findField(name) : nullptr;
    if (!f)
        throw zx::FieldError(QStringLiteral("找不到参数字段 %1").arg(name));
    if (f->isNull())
        return QString();
    // Dates enter the functions as the program's date text.
    if (f->dataType() == zx::FieldType::DateTime)
        return f->asDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    return f->asString();
}

zx::query::StockReportParams Ttype18::readParameters(int formId) const
{
    zx::query::StockReportParams p;
    switch (formId) {
    case 8009:
    case 8010:
        p.begindate = parameterText(QStringLiteral("begindate"));
        p.enddate = parameterText(QStringLiteral("enddate"));
        p.stcode = parameterText(QStringLiteral("stcode"));
        p.matcode = parameterText(QStringLiteral("matcode"));
        p.matgroup = parameterText(QStringLiteral("matgroup"));
        p.rootgroup = parameterText(QStringLiteral("rootgroup"));
        p.cv1 = parameterText(QStringLiteral("cv1"));
        p.cv2 = parameterText(QStringLiteral("cv2"));
        p.cv3 = parameterText(QStringLiteral("cv3"));
        p.cv4 = parameterText(QStringLiteral("cv4"));
        p.cv5 = parameterText(QStringLiteral("cv5"));
        break;
    case 3002:
    case 3003:
        p.begindate = parameterText(QStringLiteral("begindate"));
        p.enddate = parameterText(QStringLiteral("enddate"));
        break;
    default:
        break;
    }
    return p;
}

bool Ttype18::BT_openClick()
{
    return runFunction(QString());
}

void Ttype18::openClicked()
{
    BT_openClick();
}

void Ttype18::conditionsClosed()
{
    if (FormId != 8009 && FormId != 3002 && FormId != 3003)
        return; // a function without an extra condition: the grid keeps what it shows
    // A condition names a column of the result.
    QStringList resultFields;
    QList<zx::svc::ConditionField> fields;
    const int id = data_gfield->fieldIndex(QStringLiteral("fieldid"));
    const int name = data_gfield->fieldIndex(QStringLiteral("fieldname"));
    const int type = data_gfield->fieldIndex(QStringLiteral("data_type"));
    const int level = data_gfield->fieldIndex(QStringLiteral("headflag"));
    for (int r = 0; r < data_gfield->rowCount(); ++r)
        if (data_gfield->value(r, level).toInt() == 1) {
            resultFields << data_gfield->text(r, id);
            fields << zx::svc::ConditionField{data_gfield->text(r, id), name < 0 ? QString() : data_gfield->text(r, name),
                                              type < 0 ? QString() : data_gfield->text(r, type)};
        }
    // A field typed by hand counts as the one the chooser would set; an empty row is none.
    zx::svc::resolveConditionFields(*Panelquery->client_querytable, fields);
    runFunction(zx::svc::conditionText(zx::svc::conditionRows(*Panelquery->client_querytable), resultFields));
}

bool Ttype18::runFunction(const QString& extraCondition)
{
    if (client_hdtable->isActive())
        client_hdtable->checkBrowseMode();
    std::optional<zx::query::ResultTable> result;
    try {
        zx::query::StockReportParams params = readParameters(FormId);
        params.extraCondition = extraCondition;
        result = zx::query::runReportFunction(conn(), FormId, params);
    } catch (const zx::query::QueryRefused& e) {
        // The old result would stand beside parameters it does not come from.
        client_dttable->close();
        Label1->clear();
        zx::showMessage(e.message(), this);
        return false;
    }
    if (!result)
        return false; // no function for this form: the grid keeps what it shows
    // Every row read, the statement finished: the table may go.
    zx::tpl::openWith(*client_dttable, conn(), result->selectAll());
    client_dttable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    client_dttable->first();
    result->drop();
    showRowCounter();
    return true;
}

void Ttype18::BT_returnClick()
{
    if (!shown(BT_return) || !client_dttable)
        return;
    client_dttable->checkBrowseMode();
    mainform->returnClick(client_dttable, dbg1, zx::svc::returnTargetOf(*this));
    close();
}
