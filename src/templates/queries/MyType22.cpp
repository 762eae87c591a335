#include "templates/queries/MyType22.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/db/FormFields.h"
#include "platform/widgets/Messages.h"
#include "shell/FieldTokens.h"
#include "shell/FormFactory.h"
#include "shell/main.h"
#include "templates/frame/FieldPanel.h"
#include "templates/queries/OperationRun.h"
#include "templates/queries/PeriodEnd.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int OpenPeriodForm = 75;
constexpr int ClosePeriodForm = 77;
constexpr int DocumentStepsForm = 1;

} // namespace

Ttype22::Ttype22() : TemplateFrame(TemplateKind::Type22)
{
    // An operation edits no rows and offers no query: its only command is the run.
    for (QToolButton* b : {BT_ADD, BT_Del, BT_find, BT_save, BT_cancel})
        b->hide();
    BT_Post = addToolButton("BT_Post", QStringLiteral("执行(F2)"), 15);
    connect(BT_Post, &QToolButton::clicked, this, [this] { run([this] { returnClick(); }); });
    Label1->hide(); // the bottom panel stays empty: there are no rows to count
}

QString Ttype22::fieldQuery() const
{
    return zx::fieldsSql({.formid = FormId});
}

void Ttype22::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm});
    addKeyAction(ActionRun, QStringLiteral("F2"), QStringLiteral("F2"));
}

void Ttype22::client_hdtableAfterInsert()
{
    zx::svc::DefaultValueOptions options;
    options.tokens = zx::svc::TokDay | zx::svc::TokUser; // "@date" stays literal here
    options.skipMissingFields = true;
    applyNewRowDefaults(options);
}

void Ttype22::Init()
{
    QPointer<Ttype22> self(this);
    if (!runInit([this] { steps(); }))
        return;
    // Run at once: closed here unless the run closed it (or its document took over).
    if (self && LinkMode == 1 && !isClosed())
        close();
}

void Ttype22::steps()
{
    initWindow();
    // The panel's column unit is taken once, from the width the panel has now: the
    // layout gives it the window's width before the window is ever shown.
    layout()->activate();
    initOpenerLists();
    initDefinitions();
    initCaption();
    addBuiltInActions();
    Panel3->build(); // the parameter record: one row, appended with its defaults, posted
    applyPresets();
    Ready = true;
    if (LinkMode == 1) {
        returnClick();
        return;
    }
    addTaskButton(taskCaption());
    show();
}

void Ttype22::applyPresets()
{
    if (!client_hdtable->isActive())
        return;
    for (int i = 0; i < PresetFieldList.size(); ++i) {
        zx::Field* f = client_hdtable->findField(PresetFieldList.at(i));
        if (!f)
            continue; // names no parameter: nothing reads it
        client_hdtable->edit();
        f->setAsString(PresetValueList.value(i)); // a missing value is ''
    }
    client_hdtable->first(); // posts
}

QString Ttype22::parameter(const QString& name) const
{
    return client_hdtable->fieldByName(name)->asString();
}

void Ttype22::returnClick()
{
    if (client_hdtable->isActive())
        client_hdtable->checkBrowseMode();
    QString result;
    // A refused open or close has said why: nothing was written, so there is nothing to
    // refresh or to report as done, and the window stays for another try.
    if (FormId == OpenPeriodForm
        && !sp_openperiod(parameter(QStringLiteral("user")), parameter(QStringLiteral("periodid"))))
        return;
    if (FormId == DocumentStepsForm)
        sp_generateaccperoid(parameter(QStringLiteral("user")), parameter(QStringLiteral("year")));
    if (FormId == ClosePeriodForm && !periodend(parameter(QStringLiteral("user")), parameter(QStringLiteral("periodid"))))
        return;
    if (FormId == DocumentStepsForm) {
        using Step = void (Ttype22::*)(const QString&, const QString&, QString&);
        for (Step step : {&Ttype22::copyimatdoc, &Ttype22::copyimatdoc_cancel, &Ttype22::copyimatdoc_clear,
                          &Ttype22::copyfsubdoc, &Ttype22::copyfsubdoc_clear, &Ttype22::copyfsubdoc_cancel,
                          &Ttype22::buildcashdoc, &Ttype22::buildPaYdoc})
            (this->*step)(parameter(QStringLiteral("user")), parameter(QStringLiteral("doccode")), result);
    }
    if (RefreshOrigin == 1)
        refreshOriginForm();

    if (!result.isEmpty()) {
        if (!zx::askYesNo(QStringLiteral("是否打开生成的单据"), QStringLiteral("确认提示"), this))
            return; // stays open with its values, and may run again
        openProducedDocument(result);
        close();
        return;
    }
    zx::showMessage(gformText(QStringLiteral("formname")) + QStringLiteral(" 执行完毕"), this);
    close();
}

void Ttype22::openProducedDocument(const QString& result)
{
    // A malformed result names no document: nothing opens, the window still closes.
    const std::optional<zx::query::OpenDocumentRequest> request = zx::query::parseOpenDocumentRequest(result);
    if (!request)
        return;
    zx::openForm(
        request->formType,
        [&](zx::FormTemplate& w) {
            w.FormId = request->formId;
            w.FormType = request->formType;
            w.DocCode = request->docCode;
        },
        false);
}

void Ttype22::refreshOriginForm()
{
    using zx::query::OriginTable;
    const struct {
        OriginTable table;
        QPointer<zx::DataSet> data;
        QPointer<QObject> query;
    } tables[] = {{OriginTable::Head, OriginHeadData, OriginHeadQuery},
                  {OriginTable::Detail, OriginDetailData, OriginDetailQuery},
                  {OriginTable::Third, OriginThirdData, OriginThirdQuery}};
    for (const auto& t : tables) {
        // A closed origin has taken its datasets with it.
        if (!t.data || !t.query || !zx::query::refreshesOriginTable(t.table, OriginFormType))
            continue;
        auto* query = dynamic_cast<zx::DataSet*>(t.query.data());
        if (query && query != t.data)
            query->refresh();
        t.data->discardPending();
        t.data->refresh();
    }
}

void Ttype22::Action1Execute(int tag)
{
    if (tag == ActionMetaForm)
        runMetaForm();
    else if (tag == ActionRun)
        returnClick();
}

bool Ttype22::sp_openperiod(const QString& user, const QString& periodId)
{
    // The log names the signed-in user: the typed `user` could name anyone.
    Q_UNUSED(user);
    return zx::query::sp_openperiod(conn(), mainform ? mainform->UserName : QString(), periodId).outcome
        == zx::query::PeriodOutcome::Done;
}

bool Ttype22::periodend(const QString& user, const QString& periodId)
{
    Q_UNUSED(user);
    return zx::query::periodend(conn(), mainform ? mainform->UserName : QString(), periodId).outcome
        == zx::query::PeriodOutcome::Done;
}

void Ttype22::sp_generateaccperoid(const QString&, const QString&) {}
void Ttype22::copyimatdoc(const QString&, const QString&, QString&) {}
void Ttype22::copyimatdoc_cancel(const QString&, const QString&, QString&) {}
void Ttype22::copyimatdoc_clear(const QString&, const QString&, QString&) {}
void Ttype22::copyfsubdoc(const QString&, const QString&, QString&) {}
void Ttype22::copyfsubdoc_clear(const QString&, const QString&, QString&) {}
void Ttype22::copyfsubdoc_cancel(const QString&, const QString&, QString&) {}
void Ttype22::buildcashdoc(const QString&, const QString&, QString&) {}
void Ttype22::buildPaYdoc(const QString&, const QString&, QString&) {}
