/*
 * Builds the query list window of form type 06 and fills it. The constructor adds a row of two
 * date boxes above the grid and disables printing. Init runs steps, which loads the form's
 * definitions, opens client_hdtable on the base query and builds grid columns from the data_gfield
 * rows with showongrid 1. When the condition panel closes, the typed condition rows are matched to
 * the fields flagged StatisFlag 1, and then mainform->queryclick reruns the list. Action1Execute
 * dispatches either the metaform action or a link found by its sortid.
 */
#include "templates/queries/mytype06.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/FormFields.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Messages.h"
#include "shell/QueryCondition.h"
#include "shell/RecordAccess.h"
#include "shell/main.h"
#include "templates/frame/QueryPanel.h"

#include <QBoxLayout>
#include <QDate>
#include <QLabel>
#include <QToolButton>

Ttype06::Ttype06() : TemplateFrame(TemplateKind::Type06)
{
    setObjectName(QStringLiteral("Ttype06"));
    BT_cancel->hide();
    // The list has no report to print its rows with: "打印" is there but unavailable, not
    // a window a clerk would take for a print.
    BT_print->setMenu(nullptr);
    BT_print->setPopupMode(QToolButton::DelayedPopup);
    BT_print->setEnabled(false);

    Panel_time = new QFrame(this);
    Panel_time->setObjectName(QStringLiteral("Panel_time"));
    Panel_time->setFixedHeight(40);
    auto* row = new QHBoxLayout(Panel_time);
    row->setContentsMargins(8, 4, 8, 4);
    auto* from = new QLabel(QStringLiteral("查询日期 ： 从 "), Panel_time);
    from->setObjectName(QStringLiteral("Label3"));
    auto* to = new QLabel(QStringLiteral("到"), Panel_time);
    to->setObjectName(QStringLiteral("Label4"));
    // Both date boxes start on today's date and differ only in object name and caption; the fixed
    // 121-pixel width keeps the pair the same size.
    auto dateEditor = [this](const char* name, const QString& caption) {
        auto* d = new zx::DateBox(Panel_time);
        d->setDate(QDate::currentDate());
        d->setObjectName(QString::fromLatin1(name));
        d->setCaption(caption);
        d->setFixedWidth(121);
        return d;
    };
    datebegin = dateEditor("datebegin", QStringLiteral("查询日期 从"));
    dateend = dateEditor("dateend", QStringLiteral("查询日期 到"));
    row->addWidget(from);
    row->addWidget(datebegin);
    row->addWidget(to);
    row->addWidget(dateend);
    row->addStretch();
    // Inserted at index 1 of the frame's box layout, so the date row sits just below whatever
    // holds index 0 and above the rest.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, Panel_time);

    Label1->setText(QStringLiteral("0/0"));
}

QString Ttype06::fieldQuery() const
{
    // Head-level definitions (headflag 0) of this form, with computed columns included.
    return zx::fieldsSql({.formid = FormId, .headflag = 0, .computedColumns = true, .gridFactor = 5});
}

QString Ttype06::linkQuery() const
{
    return profileLinkQuery();
}

QString Ttype06::recordAccess() const
{
    // With no main form the user code is empty and full rights count as false.
    return zx::svc::accessConditions(conn(), FormId, mainform ? mainform->UserCode : QString(),
                                     mainform && mainform->FullRights == 1, zx::svc::AccessRule::ExceptFullRights);
}

void Ttype06::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm});
}

void Ttype06::Init()
{
    runInit([this] { steps(); });
}

void Ttype06::steps()
{
    initWindow();
    initOpenerLists();
    initDefinitions();
    initCaption();
    // The index fields from the form's index1 are set before open() below, so the table opens
    // already sorted by them.
    client_hdtable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    initLinks();
    // initBaseQuery must come before open(), because the table opens on the query it sets up.
    initBaseQuery();
    client_hdtable->open();
    initConditionPanel();

    // Columns are rebuilt from nothing: only definitions with showongrid 1 get one, in data_gfield
    // order, and gridvisible then applies the form's hidden-column settings.
    dbg1->clearColumns();
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next())
        if (data_gfield->fieldByName(QStringLiteral("showongrid"))->asInteger() == 1)
            mainform->buildColumn(dbg1, data_gfield);
    mainform->gridvisible(dbg1, FormId);

    addTaskButton(taskCaption());
    show();
    Ready = true;
    // The list opened before the window was ready: its counter shows the rows it lists.
    rowCountChanged();
}

bool Ttype06::resolveConditionFields()
{
    QList<zx::svc::ConditionField> fields;
    for (data_gfield->first(); !data_gfield->eof(); data_gfield->next())
        if (data_gfield->fieldByName(QStringLiteral("StatisFlag"))->asInteger() == 1)
            fields << zx::svc::ConditionField{data_gfield->fieldByName(QStringLiteral("fieldid"))->asString(),
                                              data_gfield->fieldByName(QStringLiteral("fieldname"))->asString(),
                                              data_gfield->fieldByName(QStringLiteral("data_type"))->asString()};
    // The call gives back a field text it could not match, or nothing. For example, a row typing
    // the name of a field whose StatisFlag is 0 is returned, and the list is not requeried.
    if (const std::optional<QString> unknown =
            zx::svc::resolveConditionFields(*Panelquery->client_querytable, fields)) {
        zx::showMessage(QStringLiteral("查询条件的字段“%1”不是本查询的条件字段").arg(*unknown), this);
        return false;
    }
    return true;
}

void Ttype06::conditionsClosed()
{
    // The panel may close before Init has opened the table, or with no main form; in either case
    // nothing is queried.
    if (!client_hdtable || !mainform)
        return;
    // The trailing blank row is removed first so it is not resolved as a condition naming no
    // field.
    Panelquery->dbgleft->dropBlankRow();
    if (!resolveConditionFields())
        return;
    // Refused conditions throw before the list closes: it keeps its rows then.
    mainform->queryclick(client_hdtable, Panelquery->client_querytable, BaseSQL);
    // Values typed into the grid are never saved; a new query drops them.
    client_hdtable->discardPending();
    client_hdtable->first();
}

void Ttype06::Action1Execute(int tag)
{
    // The built-in action is tested first, so a link whose sortid equals ActionMetaForm never
    // runs.
    if (tag == ActionMetaForm) {
        runMetaForm();
        return;
    }
    // A list that edits nothing hands no right to edit on.
    if (data_linktable->isActive() && data_linktable->locate(QStringLiteral("sortid"), tag))
        runLink();
}
