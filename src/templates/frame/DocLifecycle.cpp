#include "templates/frame/DocLifecycle.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Procedures.h"
#include "platform/db/SqlText.h"
#include "platform/widgets/CommandGuard.h"
#include "platform/widgets/Messages.h"
#include "shell/FieldTokens.h"
#include "shell/main.h"
#include "templates/frame/DataSetHelpers.h"
#include "templates/frame/LookupCodes.h"
#include "templates/frame/Tcheckpost.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSqlQuery>

#include <sqlite3.h>

#include <vector>

namespace doc {

namespace {

// A row the database refused while changes were applied.
class Rejected : public zx::Error {
public:
    explicit Rejected(const QStringList& reasons) : zx::Error(reasons.value(0)), reasons(reasons) {}
    QStringList reasons;
};

// A check that failed with a message of its own.
class Refused : public zx::Error {
public:
    using zx::Error::Error;
};

// Writes the data set's pending changes now, in the command's transaction; they stay
// pending in the data set until that transaction commits (mergeApplied), so that a
// rollback leaves them to be saved again. A row the database refused throws.
void writePending(zx::DataSet* ds)
{
    if (ds && ds->isActive() && ds->applyUpdates(-1, zx::DataSet::Merge::Later) > 0)
        throw Rejected(zx::rejectedReasons(*ds));
}

void mergeAppliedIfOpen(zx::DataSet* ds)
{
    if (ds && ds->isActive())
        ds->mergeApplied();
}

void postIfEditing(zx::DataSet* ds)
{
    if (ds && ds->isActive())
        ds->checkBrowseMode();
}

// Whether the table's column has a default that an insert leaving it out stores.
bool hasColumnDefault(zx::Connection& conn, const QString& table, const QString& column)
{
    QSqlQuery q = conn.query(QStringLiteral("select dflt_value from pragma_table_info(?) where name=? collate nocase"),
                             {table, column});
    return q.next() && !q.value(0).isNull();
}

struct ParamRow {
    QString name;
    QString dataType;
};

// The procedure's parameters in call order, as INFORMATION_SCHEMA.PARAMETERS lists them.
std::vector<ParamRow> parameters(zx::Connection& conn, const QString& procedure)
{
    std::vector<ParamRow> out;
    QSqlQuery q = conn.query(
        QStringLiteral("select parameter_name, lower(data_type) from INFORMATION_SCHEMA.PARAMETERS "
                       "where specific_name=? and upper(parameter_name)<>'@RETURN_VALUE' order by ordinal_position"),
        {procedure});
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// The value a posting step or the after-save procedure passes for a parameter: the row's
// field that the piece names, else the piece itself. The type is the parameter's own, as
// INFORMATION_SCHEMA.PARAMETERS lists it, not the field's: that is meant, the procedure
// takes what it declares, converted as zx::proc::convert converts. A number field gives a
// numeric parameter its number as held (an amount its double, as every money field keeps
// it), not a text of it; anything else goes as text, which the parameter's type reads
// (zx::proc::valueFromText): an empty field or piece gives a numeric parameter 0, not
// null, as that function means it.
QVariant argument(const ParamRow& param, const zx::Field* field, const QString& piece)
{
    const zx::proc::Param p{param.name, param.dataType};
    if (field && zx::proc::isNumericType(p.dataType)) {
        const QVariant v = field->value();
        if (zx::fmt::isIntegerValue(v) || zx::fmt::isFloatValue(v))
            return zx::proc::convert(p, v);
    }
    return zx::proc::valueFromText(p, field ? field->asString() : piece);
}

} // namespace

const LifecycleTraits& lifecycleTraits(TemplateKind kind)
{
    static const LifecycleTraits rows[] = {
        {.kind = TemplateKind::Type05, .stampsDateTime = true, .setsPreStatus = true, .savesDetail = true,
         .deletesDetail = true},
        {.kind = TemplateKind::Type08, .afterSaveProc = true, .savesDetail = true, .savesSubDetail = true, .stepFilter = true,
         .numericTokens = true, .cancelsEdits = true, .period = LifecycleTraits::Period::OfCompany},
        {.kind = TemplateKind::Type16, .afterSaveProc = true, .cancelsEdits = true, .cancelAsks = true,
         .period = LifecycleTraits::Period::OfDocType},
    };
    static_assert(std::extent_v<decltype(rows)> == DocumentKinds);
    return rowOf(rows, kind);
}

namespace {

// A posting step made ready once for every row it visits: a procedure step's name, pieces,
// parameters and definition are read at its first row, not again for each.
struct StepPlan {
    QString updatesql;
    bool procedure = false;
    QStringList pieces;
    std::vector<ParamRow> params;
    std::optional<zx::proc::Definition> definition;
};

StepPlan planStep(zx::Connection& conn, const QString& updatesql)
{
    StepPlan plan;
    plan.updatesql = updatesql;
    plan.procedure = updatesql.contains(QLatin1Char('!'));
    if (!plan.procedure)
        return plan;
    plan.pieces = mainform->StrSplit2(updatesql);
    if (plan.pieces.size() < 2)
        throw zx::DbError(QStringLiteral("过帐步骤没有过程名：") + updatesql);
    const QString procedure = plan.pieces.at(1);
    plan.params = parameters(conn, procedure);
    if (int(plan.params.size()) < plan.pieces.size() - 2)
        throw zx::DbError(QStringLiteral("过程%1的参数多于它的定义").arg(procedure));
    plan.definition = zx::proc::find(conn, procedure);
    if (!plan.definition)
        throw zx::DbError(QStringLiteral("未知的过程: %1").arg(zx::proc::canonicalName(procedure)));
    return plan;
}

void runPlanned(zx::Connection& conn, const StepPlan& plan, const zx::DataSet& visited, TemplateKind kind)
{
    if (!plan.procedure) {
        zx::svc::SqlTokenRules rules;
        rules.numbersOutsideQuotes = lifecycleTraits(kind).numericTokens;
        conn.exec(zx::svc::SubstituteFieldTokensSql(plan.updatesql, {&visited}, rules));
        return;
    }
    QList<std::pair<QString, QVariant>> inputs;
    for (int k = 2; k < plan.pieces.size(); ++k) {
        const ParamRow& param = plan.params[size_t(k - 2)];
        inputs.append({param.name, argument(param, visited.findField(plan.pieces.at(k)), plan.pieces.at(k))});
    }
    zx::proc::call(conn, *plan.definition, inputs);
}

} // namespace

void runStep(zx::Connection& conn, const QString& updatesql, const zx::DataSet& visited, TemplateKind kind)
{
    runPlanned(conn, planStep(conn, updatesql), visited, kind);
}

void runSteps(zx::Connection& conn, TemplateKind kind, const QString& transgroupcode, const QString& doccode)
{
    if (transgroupcode.trimmed().isEmpty())
        return;
    struct Step {
        QString table, sql, filter;
    };
    std::vector<Step> steps;
    QSqlQuery q = conn.query(QStringLiteral("select datatable, updatesql, filterstring from _systransgroupdetail "
                                            "where transgroupcode=? order by sortid"),
                             {transgroupcode});
    while (q.next())
        steps.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    for (const Step& s : steps) {
        zx::DataSet transview;
        QString sql = QStringLiteral("select * from ") + zx::sql::identifier(s.table) + QStringLiteral(" where doccode=?");
        if (lifecycleTraits(kind).stepFilter && !s.filter.trimmed().isEmpty())
            sql += QStringLiteral(" and ") + s.filter; // metadata SQL, as the installation wrote it
        zx::tpl::openWith(transview, conn, sql, {doccode});
        std::optional<StepPlan> plan;
        for (transview.first(); !transview.eof(); transview.next()) {
            if (!plan)
                plan = planStep(conn, s.sql);
            runPlanned(conn, *plan, transview, kind);
        }
    }
}

void dealAfterDocSave(zx::Connection& conn, const QString& text, const zx::DataSet& header)
{
    const QStringList pieces = mainform->StrSplit2(text);
    if (pieces.isEmpty())
        return;
    const QString procedure = pieces.at(0);
    const std::vector<ParamRow> params = parameters(conn, procedure);
    if (pieces.size() - 1 < int(params.size()))
        throw Refused(QStringLiteral("存盘后处理%1需要%2个参数，只给了%3个")
                          .arg(procedure)
                          .arg(params.size())
                          .arg(pieces.size() - 1));
    QList<std::pair<QString, QVariant>> inputs;
    for (size_t k = 0; k < params.size(); ++k) {
        const QString& piece = pieces.at(int(k) + 1);
        inputs.append({params[k].name, argument(params[k], header.findField(piece), piece)});
    }
    zx::proc::call(conn, procedure, inputs);
}

// ---- DocumentActions ---------------------------------------------------------------

namespace {

// The document's code column of every row of a line dataset, the filter aside.
struct LineCodes {
    zx::DataSet* ds = nullptr;
    std::vector<std::pair<qint64, QVariant>> rows;
};

// Runs `visit` over every row of the dataset, its filter (a three-table document's
// sub-rows of one line) switched off meanwhile; the view's row stays where it was.
void allRows(zx::DataSet* ds, const std::function<void()>& visit)
{
    const bool filtered = ds->filtered();
    const qint64 at = ds->bookmark();
    ds->disableControls();
    const auto enable = qScopeGuard([ds] { ds->enableControls(); });
    ds->setFiltered(false);
    visit();
    ds->setFiltered(filtered);
    if (!ds->gotoBookmark(at))
        ds->first();
}

} // namespace

struct DocumentActions::Image {
    QString docCode;
    qint64 head = 0;
    QVariantList headValues;
    std::vector<LineCodes> lines;
};

DocumentActions::DocumentActions(DocumentHost& window, zx::DataSet* checkRules)
    : w(window), m_checkRules(checkRules), t(lifecycleTraits(window.kind()))
{
}

bool DocumentActions::hasHeader() const
{
    return w.header() && w.header()->isActive() && w.header()->currentRow() >= 0;
}

QString DocumentActions::now() const
{
    const QDateTime n = QDateTime::currentDateTime();
    return t.stampsDateTime ? n.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : n.toString(QStringLiteral("yyyy-MM-dd"));
}

DocumentActions::Image DocumentActions::capture() const
{
    Image img;
    img.docCode = w.docCode();
    zx::DataSet* h = w.header();
    img.head = h->bookmark();
    for (int i = 0; i < h->fieldCount(); ++i)
        img.headValues << h->field(i)->value();
    if (!t.savesDetail)
        return img;
    for (zx::DataSet* ds : {w.lines(), t.savesSubDetail ? w.subLines() : nullptr}) {
        if (!ds || !ds->isActive() || !ds->hasField(QStringLiteral("doccode")))
            continue;
        LineCodes codes{ds, {}};
        const int col = ds->fieldIndex(QStringLiteral("doccode"));
        allRows(ds, [&] {
            for (int r = 0; r < ds->rowCount(); ++r)
                codes.rows.push_back({ds->bookmarkAt(r), ds->value(r, col)});
        });
        img.lines.push_back(std::move(codes));
    }
    return img;
}

void DocumentActions::restore(const Image& img)
{
    DocumentHost::HandlersOff off(w);
    w.setDocCode(img.docCode);
    zx::DataSet* h = w.header();
    if (h->gotoBookmark(img.head)) {
        for (int i = 0; i < h->fieldCount() && i < img.headValues.size(); ++i) {
            zx::Field* f = h->field(i);
            if (f->value() != img.headValues.at(i)) {
                h->edit();
                f->setValue(img.headValues.at(i));
            }
        }
        h->checkBrowseMode();
    }
    // The lines and sub-lines take back the code they had, so that none of them carries
    // a code the database never kept.
    for (const LineCodes& codes : img.lines) {
        zx::DataSet* d = codes.ds;
        const int col = d->fieldIndex(QStringLiteral("doccode"));
        allRows(d, [&] {
            for (const auto& [bm, code] : codes.rows) {
                const int r = d->rowOfBookmark(bm);
                if (r < 0 || d->value(r, col) == code)
                    continue;
                d->gotoBookmark(bm);
                d->edit();
                d->fieldByName(QStringLiteral("doccode"))->setValue(code);
                d->post();
            }
        });
    }
}

bool DocumentActions::transact(const std::function<void()>& work, const std::function<void()>& recover,
                               const QString& failed, const QString& stopped)
{
    try {
        zx::Transaction tx(w.connection());
        work();
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        recover(); // rolled back by now
        const auto* z = dynamic_cast<const zx::Error*>(&e);
        if (const auto* f = dynamic_cast<const Refused*>(&e)) {
            zx::showMessage(f->message(), w.messageParent());
        } else if (const auto* r = dynamic_cast<const Rejected*>(&e)) {
            zx::showUpdateFailure(r->reasons, w.messageParent(), failed);
        } else if (const auto* full = dynamic_cast<const zx::DbError*>(&e); full && full->code() == SQLITE_FULL) {
            zx::showError(QStringLiteral("磁盘已满，") + (failed.isEmpty() ? stopped : failed), w.messageParent());
        } else if (const auto* db = dynamic_cast<const zx::DbError*>(&e); db && !failed.isEmpty()) {
            zx::showError(db->renamed(failed).message(), w.messageParent());
        } else if (!failed.isEmpty()) {
            zx::showError(failed + QLatin1Char('\n') + (z ? z->message() : QString::fromLocal8Bit(e.what())), w.messageParent());
        } else {
            zx::showError(z ? z->message() : QString::fromLocal8Bit(e.what()), w.messageParent());
        }
        return false;
    }
}

std::optional<QString> DocumentActions::openPeriod(const QString& docdate, const QString& companyid) const
{
    QSqlQuery q = [&] {
        switch (t.period) {
        case LifecycleTraits::Period::Any:
            return w.connection().query(QStringLiteral("select periodid from gperiod where date(?) >= date(begindate) and "
                                                 "date(?) <= date(enddate) and state='打开'"),
                                  {docdate, docdate});
        case LifecycleTraits::Period::OfCompany:
            return w.connection().query(QStringLiteral("select periodid from gperiod b where companyid=? and date(?) between "
                                                 "date(begindate) and date(enddate) and state='打开'"),
                                  {companyid, docdate});
        case LifecycleTraits::Period::OfDocType:
            break;
        }
        // The form's period type.
        return w.connection().query(QStringLiteral("select b.periodid from gdoctype a inner join gperiod b on "
                                             "a.periodtype=b.periodtype where a.formid=? and date(?) between "
                                             "date(begindate) and date(enddate) and state in ('1','打开')"),
                              {w.formId(), docdate});
    }();
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

namespace {

// The first code of the header, the lines or the sub-lines about to be saved that its
// lookup would not offer, as the lists refuse one; "" when there is none.
QString unofferedCode(DocumentHost& w, const LifecycleTraits& t)
{
    zx::Connection& conn = w.connection();
    zx::DataSet* h = w.header();
    QString why = zx::tpl::unmatchedCode(conn, *h, w.formId(), 0, {h});
    zx::DataSet* d = w.lines();
    if (!why.isEmpty() || !t.savesDetail || !d || !d->isActive())
        return why;
    why = zx::tpl::unmatchedCode(conn, *d, w.formId(), 1, {h, d});
    zx::DataSet* s = w.subLines();
    zx::DataSet* defs = w.subLineDefinitions();
    if (!why.isEmpty() || !t.savesSubDetail || !s || !s->isActive() || !s->hasPending() || !defs
        || !defs->isActive() || defs->isEmpty())
        return why;
    // The sub-lines of each line in turn, as the grid shows them under it.
    const int subForm = defs->value(0, defs->fieldIndex(QStringLiteral("formid"))).toInt();
    for (d->first(); !d->eof(); d->next()) {
        w.followDetailRow();
        why = zx::tpl::unmatchedCode(conn, *s, subForm, 0, {h, d, s});
        if (!why.isEmpty())
            return why;
    }
    d->first();
    w.followDetailRow();
    return why;
}

} // namespace

bool DocumentActions::checksave()
{
    if (mainform->keyinputcheck(w.header(), w.definitions(), 0))
        return false;
    zx::DataSet* d = w.lines();
    if (t.savesDetail && d && d->isActive()) {
        // One check covers the current row and every row the save writes.
        if (mainform->keyinputcheck(d, w.definitions(), 1))
            return false;
        if (t.savesSubDetail && w.subLines() && w.subLineDefinitions() && w.subLines()->isActive()) {
            for (d->first(); !d->eof(); d->next()) {
                // The sub-detail rows of this detail row, whatever row the grid shows.
                w.followDetailRow();
                for (w.subLines()->first(); !w.subLines()->eof(); w.subLines()->next())
                    if (mainform->keyinputcheck(w.subLines(), w.subLineDefinitions(), 0))
                        return false;
            }
            d->first();
            w.followDetailRow();
        }
    }
    // A code its lookup would not offer is refused, naming the field; its row is current.
    if (const QString why = unofferedCode(w, t); !why.isEmpty()) {
        zx::showMessage(why, w.messageParent());
        return false;
    }
    const std::optional<QString> period =
        openPeriod(w.headText(QStringLiteral("docdate")), w.headText(QStringLiteral("companyid")));
    if (!period) {
        zx::showMessage(PeriodNotOpen, w.messageParent());
        return false;
    }
    if (w.header()->hasField(QStringLiteral("periodid"))) {
        DocumentHost::HandlersOff off(w);
        w.header()->edit();
        w.header()->fieldByName(QStringLiteral("periodid"))->setValue(*period);
    }
    return true;
}

// The stored row must still be what this window read: the status it showed and, where
// the header counts its changes (CT), the window's count. A document another window
// confirmed, un-confirmed, saved or deleted meanwhile is refused.
void DocumentActions::checkStored()
{
    switch (stored()) {
    case Stored::AsRead: return;
    case Stored::Changed: throw Refused(ChangedByOthers);
    case Stored::Gone: throw Refused(DeletedByOthers);
    }
}

DocumentActions::Stored DocumentActions::stored()
{
    zx::DataSet* h = w.header();
    const QString table = zx::sql::identifier(w.formText(QStringLiteral("hdtable")));
    QString sql = QStringLiteral("select 1 from ") + table + QStringLiteral(" where doccode=? and coalesce(docstatus,0)=?");
    QVariantList binds{h->fieldByName(QStringLiteral("doccode"))->asString(),
                       doc::statusNumber(h->fieldByName(QStringLiteral("docstatus"))->oldValue())};
    if (countsChanges()) {
        const QVariant stamp = h->fieldByName(QStringLiteral("CT"))->oldValue();
        if (!stamp.isValid() || stamp.isNull() || stamp.toString().isEmpty()) {
            sql += QStringLiteral(" and (CT is null or CT='')");
        } else {
            sql += QStringLiteral(" and CT=?");
            binds << stamp.toLongLong();
        }
    }
    if (w.connection().scalar(sql, binds).isValid())
        return Stored::AsRead;
    const bool kept = w.connection()
                          .scalar(QStringLiteral("select 1 from ") + table + QStringLiteral(" where doccode=?"),
                                  {binds.at(0)})
                          .isValid();
    return kept ? Stored::Changed : Stored::Gone;
}

bool DocumentActions::stillAsRead()
{
    const Stored now = stored();
    if (now == Stored::AsRead)
        return true;
    showStoredDocument();
    zx::showMessage(now == Stored::Gone ? DeletedByOthers : ChangedByOthers, w.messageParent());
    return false;
}

bool DocumentActions::countsChanges() const
{
    return w.header() && w.header()->findField(QStringLiteral("CT"));
}

void DocumentActions::showStoredDocument()
{
    {
        DocumentHost::HandlersOff off(w);
        dropEdits();
        if (hasHeader() && w.headText(QStringLiteral("doccode")) != NewDocCode && stored() == Stored::Gone) {
            // Deleted elsewhere: the row leaves the window, written nowhere, so that
            // nothing of it is shown, saved or printed again.
            zx::DataSet* h = w.header();
            h->deleteRecord();
            h->mergeChangeLog();
        } else {
            w.rereadHeaderRow();
        }
    }
    // Shown also while the command's handlers are off: header, lines, sub-lines,
    // status, buttons, caption and creator line as a fresh open shows them.
    w.showCurrentDocument();
}

// What a refused save or confirm leaves depends on why it was refused. Refused because
// another program changed or deleted the document meanwhile, the edits were made on what
// is no longer stored: the window shows the document as stored, whatever the refusal
// itself said (the change counter, a status, a rule the database holds). Refused for
// anything else (a range check on a typed value, a closed month, a full disk), the clerk
// keeps the edits, to mend them or to save them again.
void DocumentActions::afterRefusedSave(const Image& before)
{
    restore(before);
    if (stored() != Stored::AsRead)
        showStoredDocument();
}

// The stored status must be one `allowed` takes, read where the command writes: a document that
// another program confirmed, processed or un-confirmed meanwhile is refused with `why`.
void DocumentActions::requireStoredStatus(const std::function<bool(int)>& allowed, const QString& why)
{
    const QString table = zx::sql::identifier(w.formText(QStringLiteral("hdtable")));
    QSqlQuery q = w.connection().query(QStringLiteral("select coalesce(docstatus,0) from ") + table
                                     + QStringLiteral(" where doccode=?"),
                                 {w.headText(QStringLiteral("doccode"))});
    if (!q.next())
        throw Refused(DeletedByOthers);
    if (!allowed(doc::statusNumber(q.value(0))))
        throw Refused(why);
}

// Read inside the transaction that writes, so that a period closed by another program
// after the window's checks is not written into: the period of the stored document, for
// a save, a change of its status or a delete.
void DocumentActions::requireOpenPeriod()
{
    const QString table = zx::sql::identifier(w.formText(QStringLiteral("hdtable")));
    const bool byCompany = t.period == LifecycleTraits::Period::OfCompany;
    QSqlQuery q = w.connection().query(QStringLiteral("select docdate") + (byCompany ? QStringLiteral(", companyid") : QString())
                                     + QStringLiteral(" from ") + table + QStringLiteral(" where doccode=?"),
                                 {w.headText(QStringLiteral("doccode"))});
    if (!q.next())
        throw Refused(DeletedByOthers);
    if (!openPeriod(q.value(0).toString(), byCompany ? q.value(1).toString() : QString()))
        throw Refused(PeriodNotOpen);
}

void DocumentActions::saveproc()
{
    zx::DataSet* h = w.header();
    const auto set = [h](const QString& name, const QVariant& v) {
        if (zx::Field* f = h->findField(name))
            f->setValue(v);
    };
    const bool first = h->fieldByName(QStringLiteral("doccode"))->asString() == NewDocCode;
    h->edit();
    if (first) {
        w.setDocCode(mainform->newdoccode(w.formId()));
        set(QStringLiteral("doccode"), w.docCode());
        w.writeLog(LogEvent::Created);
        h->edit();
        set(QStringLiteral("entername"), mainform->UserName);
        set(QStringLiteral("enterdate"), now());
        if (t.setsPreStatus)
            set(QStringLiteral("docstatus"), doc::statusNumber(w.formText(QStringLiteral("predocstatus"))));
        else if (zx::Field* status = h->findField(QStringLiteral("docstatus")); status && status->isNull()
                 && !hasColumnDefault(w.connection(), w.formText(QStringLiteral("hdtable")), QStringLiteral("docstatus")))
            // Stored as it reads, so that the list's unconfirmed documents include it.
            status->setValue(0);
        if (countsChanges())
            set(QStringLiteral("CT"), 1);
    } else {
        w.setDocCode(h->fieldByName(QStringLiteral("doccode"))->asString());
    }
    set(QStringLiteral("doccode"), w.docCode());
    set(QStringLiteral("modifyname"), mainform->UserName);
    set(QStringLiteral("modifydate"), now());
    if (zx::Field* ct = h->findField(QStringLiteral("CT")))
        ct->setValue(ct->asInteger() + 1);
    if (zx::Field* f = h->findField(QStringLiteral("formid")); f && f->asInteger() == 0)
        f->setValue(w.formId());
    h->post();
    writePending(h);

    zx::DataSet* d = w.lines();
    zx::DataSet* s = t.savesSubDetail ? w.subLines() : nullptr;
    const auto stamp = [this](zx::DataSet* ds) {
        if (!ds || !ds->isActive() || !ds->hasField(QStringLiteral("doccode")))
            return;
        // Only the rows that lack the code are visited, and the grids hear of it once.
        const int col = ds->fieldIndex(QStringLiteral("doccode"));
        allRows(ds, [&] {
            std::vector<qint64> lacking;
            for (int r = 0; r < ds->rowCount(); ++r)
                if (ds->text(r, col) != w.docCode())
                    lacking.push_back(ds->bookmarkAt(r));
            for (const qint64 bm : lacking)
                if (ds->gotoBookmark(bm)) {
                    ds->edit();
                    ds->fieldByName(QStringLiteral("doccode"))->setValue(w.docCode());
                    ds->post();
                }
        });
        ds->first();
    };
    if (t.savesDetail) {
        stamp(d);
        stamp(s);
        writePending(s);
        writePending(d);
    }
    if (t.savesSubDetail)
        storeSumsOfStoredRows();
    if (t.afterSaveProc)
        dealAfterDocSave(w.connection(), w.formText(QStringLiteral("DealAfterDocSave")), *h);
}

// The sums of a three-table document as its stored rows give them, written in the save's
// transaction: sub-rows into their row, rows into the header. A window that read the
// document before another one changed its rows must not store a header over rows it
// never saw.
void DocumentActions::storeSumsOfStoredRows()
{
    zx::Connection& c = w.connection();
    const QString header = zx::sql::identifier(w.formText(QStringLiteral("hdtable")));
    const QString lines = zx::sql::identifier(w.formText(QStringLiteral("dttable")));
    const auto pairs = [](const QStringList& from, const QStringList& into) {
        std::vector<std::pair<QString, QString>> out;
        for (int i = 0; i < from.size() && i < into.size(); ++i)
            if (!from.at(i).trimmed().isEmpty() && !into.at(i).trimmed().isEmpty())
                out.push_back({zx::sql::identifier(from.at(i).trimmed()), zx::sql::identifier(into.at(i).trimmed())});
        return out;
    };
    const DocumentHost::SumPairs form = w.sumPairs();
    if (!form.subLineTable.isEmpty()) {
        const QString sub = zx::sql::identifier(form.subLineTable);
        for (const auto& [from, into] : pairs(form.subLineFields, form.lineFieldsOfSubLines)) {
            std::vector<std::pair<QVariant, double>> sums;
            QSqlQuery q = c.query(QStringLiteral("select d.rowid, (select total(s.") + from + QStringLiteral(") from ") + sub
                                      + QStringLiteral(" s where s.rowid = d.rowid) from ") + lines
                                      + QStringLiteral(" d where d.doccode=?"),
                                  {w.docCode()});
            while (q.next())
                sums.push_back({q.value(0), zx::tpl::decimalSum(q.value(1).toDouble())});
            q.finish();
            for (const auto& [rowid, total] : sums)
                c.exec(QStringLiteral("update ") + lines + QStringLiteral(" set ") + into
                           + QStringLiteral("=? where rowid=? and ") + into + QStringLiteral(" is not ?"),
                       {total, rowid, total});
        }
    }
    for (const auto& [from, into] : pairs(form.lineFields, form.headerFields)) {
        const double total = zx::tpl::decimalSum(
            c.scalar(QStringLiteral("select total(") + from + QStringLiteral(") from ") + lines
                         + QStringLiteral(" where doccode=?"),
                     {w.docCode()})
                .toDouble());
        c.exec(QStringLiteral("update ") + header + QStringLiteral(" set ") + into + QStringLiteral("=? where doccode=? and ")
                   + into + QStringLiteral(" is not ?"),
               {total, w.docCode(), total});
    }
}

bool DocumentActions::save()
{
    return hasHeader() && checkAndSave(true);
}

bool DocumentActions::checkAndSave(bool logModified)
{
    DocumentHost::HandlersOff off(w);
    postIfEditing(w.header());
    postIfEditing(w.lines());
    postIfEditing(w.subLines());
    // The header's sums are the sums of the lines it is stored with.
    w.carrySums();
    postIfEditing(w.header());
    const Image before = capture();
    if (!checksave()) {
        restore(before);
        w.followDetailRow();
        return false;
    }
    const bool first = w.headText(QStringLiteral("doccode")) == NewDocCode;
    const bool ok = transact(
        [&] {
            // A saved document must still be as this window read it: no other window
            // confirmed or deleted it meanwhile; and the month it is stored in must still
            // be open, or a new date would take it out of a closed month. Both periods are
            // read here, where the save writes, so that a close meanwhile is not written into.
            if (!first) {
                checkStored();
                requireOpenPeriod();
            }
            if (!openPeriod(w.headText(QStringLiteral("docdate")), w.headText(QStringLiteral("companyid"))))
                throw Refused(PeriodNotOpen);
            if (logModified && !first)
                w.writeLog(LogEvent::Modified);
            saveproc();
        },
        [&] {
            if (first)
                restore(before);
            else
                afterRefusedSave(before);
        });
    w.followDetailRow();
    if (!ok)
        return false;
    for (zx::DataSet* ds : {w.header(), w.lines(), w.subLines()})
        mergeAppliedIfOpen(ds);
    // The rows as stored (another window's changes among them) under the header with the
    // sums the save stored, read together; the row the clerk was on stays current.
    if (t.savesSubDetail)
        rereadRows();
    // What the after-save procedure wrote into the header shows (a room count).
    if (t.afterSaveProc)
        w.rereadHeaderRow();
    w.showCreatorLine();
    // The code the save gave, and the rows it posted.
    w.updateTaskCaption();
    w.showRowPosition();
    return true;
}

void DocumentActions::rereadRows()
{
    DocumentHost::HandlersOff off(w);
    zx::DataSet* d = w.lines();
    zx::DataSet* s = w.subLines();
    const auto current = [](zx::DataSet* ds, const char* key) {
        const zx::Field* f = ds && ds->isActive() && ds->currentRow() >= 0 ? ds->findField(QString::fromLatin1(key)) : nullptr;
        return f ? f->asString() : QString();
    };
    const QString line = current(d, "rowid");
    const QString subLine = current(s, "detailrowid");
    w.reloadDetails();
    if (!line.isEmpty() && d->locate(QStringLiteral("rowid"), line)) {
        w.followDetailRow();
        if (!subLine.isEmpty() && s && s->isActive())
            s->locate(QStringLiteral("detailrowid"), subLine);
    }
}

bool DocumentActions::headerChanged() const
{
    zx::DataSet* h = w.header();
    for (int i = 0; i < h->fieldCount(); ++i) {
        const zx::Field* f = h->field(i);
        if (f->asString() != zx::Field::text(f->def(), f->oldValue()))
            return true;
    }
    return false;
}

void DocumentActions::dropEdits()
{
    for (zx::DataSet* ds : {w.subLines(), w.lines(), w.header()})
        if (ds && ds->isActive()) {
            ds->discardEdit();
            ds->setFiltered(false);
            ds->discardPending();
        }
}

void DocumentActions::startNewDocument()
{
    DocumentHost::HandlersOff off(w);
    dropEdits();
    w.header()->append();
}

bool DocumentActions::confirm()
{
    if (!hasHeader())
        return false;
    // A document shown as confirmed (or processed) is not saved or posted again.
    const int entered = doc::statusNumber(w.formText(QStringLiteral("predocstatus")));
    const int confirmed = doc::statusNumber(w.formText(QStringLiteral("postdocstatus")));
    const auto confirmable = [entered, confirmed](int s) { return s == entered || s < confirmed; };
    if (w.headText(QStringLiteral("doccode")) != NewDocCode
        && !confirmable(doc::statusNumber(w.header()->fieldByName(QStringLiteral("docstatus"))->oldValue()))) {
        zx::showMessage(NotConfirmable, w.messageParent());
        return false;
    }
    // A confirm writes no "修改" row for its save.
    if (!checkAndSave(false))
        return false;

    if (m_checkRules && m_checkRules->isActive() && !m_checkRules->isEmpty()) {
        Tcheckpost check(w.connection());
        check.FormId = w.formId();
        check.DocCode = w.headText(QStringLiteral("doccode"));
        check.CheckRules = m_checkRules;
        try {
            check.Init();
        } catch (const zx::Error& e) {
            zx::showError(e.message(), w.messageParent());
            return false;
        }
        if (!check.approve())
            return false;
    }
    if (!zx::askYesNo(QStringLiteral("是否确认单据"), QStringLiteral("确认提示"), w.messageParent()))
        return false;

    DocumentHost::HandlersOff off(w);
    const Image saved = capture();
    const bool ok = transact(
        [&] {
            // Another program may have confirmed the document or closed its period while
            // the question was open: both are read again here, where the posting writes.
            checkStored();
            requireOpenPeriod();
            requireStoredStatus(confirmable, NotConfirmable);
            runSteps(w.connection(), t.kind, w.formText(QStringLiteral("transgroupcode")), w.headText(QStringLiteral("doccode")));
            w.writeLog(LogEvent::Confirmed);
            zx::DataSet* h = w.header();
            h->edit();
            h->fieldByName(QStringLiteral("docstatus"))->setValue(doc::statusNumber(w.formText(QStringLiteral("postdocstatus"))));
            if (zx::Field* f = h->findField(QStringLiteral("postname")))
                f->setValue(mainform->UserName);
            if (zx::Field* f = h->findField(QStringLiteral("postdate")))
                f->setValue(now());
            h->post();
            writePending(h);
        },
        [&] { afterRefusedSave(saved); },
        // The save before it stays: the document is stored and still unconfirmed.
        QStringLiteral("确认失败：单据已保存，仍未确认"));
    if (!ok)
        return false;
    mergeAppliedIfOpen(w.header());
    w.showStatus(DocStatus{QStringLiteral("已确认"), false});
    // The status line names the confirmer at once, in every kind of document.
    w.showCreatorLine();
    return true;
}

bool DocumentActions::unconfirm()
{
    if (!hasHeader())
        return false;
    zx::DataSet* h = w.header();
    if (w.headText(QStringLiteral("doccode")) == NewDocCode) {
        // Never saved: its edits go, nothing is written.
        startNewDocument();
        w.showCurrentDocument();
        return true;
    }
    const int entered = doc::statusNumber(w.formText(QStringLiteral("predocstatus")));
    const int confirmed = doc::statusNumber(w.formText(QStringLiteral("postdocstatus")));
    const int shown = doc::statusNumber(h->fieldByName(QStringLiteral("docstatus"))->oldValue());
    if (shown != entered && shown != confirmed) {
        // Processed further after its confirmation (or never delivered): locked, and not
        // for 取消 to open again.
        zx::showMessage(NotCancellable, w.messageParent());
        return false;
    }
    if (shown == entered) {
        // Not confirmed: there is no status to take back. A document changed meanwhile
        // is said so and shown as stored.
        if (!stillAsRead())
            return false;
        // The lines' unsaved edits go: 取消 throws a typo away and never stores a line.
        // The header's sums are its stored lines' again; what was changed in the header
        // itself is saved as "保存" saves it, with its checks, log row and CT.
        {
            DocumentHost::HandlersOff off(w);
            postIfEditing(h);
            for (zx::DataSet* ds : {w.subLines(), w.lines()})
                if (ds && ds->isActive()) {
                    ds->discardEdit();
                    ds->discardPending();
                }
            w.carrySums();
            postIfEditing(h);
        }
        w.followDetailRow();
        w.showRowPosition();
        if (!headerChanged()) {
            DocumentHost::HandlersOff off(w);
            h->discardPending();
            return true;
        }
        return save();
    }
    DocumentHost::HandlersOff off(w);
    const QString table = zx::sql::identifier(w.formText(QStringLiteral("hdtable")));
    QStringList sets{QStringLiteral("docstatus=0")};
    for (const char* column : {"postname", "postdate"})
        if (h->hasField(QString::fromLatin1(column)))
            sets << QString::fromLatin1(column) + QStringLiteral("=null");
    const bool ok = transact(
        [&] {
            // The status and the confirmer, nothing else: a confirmed document takes no
            // edits, and its period must be open for its status to change.
            checkStored();
            requireOpenPeriod();
            requireStoredStatus([confirmed](int s) { return s == confirmed; }, NotCancellable);
            w.connection().exec(QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QLatin1Char(','))
                              + QStringLiteral(" where doccode=?"),
                          {w.headText(QStringLiteral("doccode"))});
        },
        [this] { showStoredDocument(); }, {}, QStringLiteral("取消确认失败"));
    if (!ok)
        return false;
    // The window shows what is stored now.
    for (zx::DataSet* ds : {w.subLines(), w.lines(), h})
        if (ds && ds->isActive()) {
            ds->discardEdit();
            ds->discardPending();
        }
    h->edit();
    h->fieldByName(QStringLiteral("docstatus"))->setValue(0);
    for (const char* column : {"postname", "postdate"})
        if (zx::Field* f = h->findField(QString::fromLatin1(column)))
            f->clear();
    h->post();
    h->mergeChangeLog();
    w.showStatus(DocStatus{QStringLiteral("未确认"), true});
    // The confirmer is gone from the status line as from the row.
    w.showCreatorLine();
    return true;
}

bool DocumentActions::cancelEdits()
{
    if (!hasHeader())
        return false;
    if (t.cancelAsks && !zx::askYesNo(QStringLiteral("是否取消单据"), QStringLiteral("取消提示"), w.messageParent()))
        return false;
    // A saved document changed meanwhile: the window shows it as stored, and says so.
    if (w.headText(QStringLiteral("doccode")) != NewDocCode && !stillAsRead())
        return false;
    for (zx::DataSet* ds : {w.subLines(), w.lines(), w.header()})
        if (ds && ds->isActive() && (ds == w.header() || t.savesDetail))
            ds->discardEdit();
    w.followDetailRow();
    // The rows left after the edits went carry their sums again, sub-rows into their row
    // and rows into the header, as after a delete: no header over rows it does not add.
    if (t.savesSubDetail && w.lines() && w.lines()->isActive() && w.header()->currentRow() >= 0) {
        w.carrySums();
        postIfEditing(w.lines());
    }
    return true;
}

bool DocumentActions::cancel()
{
    return t.cancelsEdits ? cancelEdits() : unconfirm();
}

bool DocumentActions::deleteDocument()
{
    if (!hasHeader())
        return false;
    if (w.headText(QStringLiteral("doccode")) == NewDocCode) {
        startNewDocument();
        w.showCurrentDocument();
        return true;
    }
    if (!zx::askYesNo(QStringLiteral("是否删除掉该单据,删除后不可恢复"), QStringLiteral("删除提示"), w.messageParent()))
        return false;
    bool ok = false;
    {
        DocumentHost::HandlersOff off(w);
        zx::DataSet* h = w.header();
        postIfEditing(h);
        postIfEditing(w.lines());
        const qint64 head = h->bookmark();
        ok = transact(
            [&] {
                checkStored();
                requireOpenPeriod();
                zx::DataSet* d = w.lines();
                if (t.deletesDetail && d && d->isActive()) {
                    d->setFiltered(false);
                    while (!d->isEmpty()) {
                        d->first();
                        d->deleteRecord();
                    }
                    writePending(d);
                }
                h->deleteRecord();
                writePending(h);
            },
            [&] {
                // The document comes back as stored, on its own header row; the edits
                // made since the last save go with the delete that was asked for.
                dropEdits();
                h->gotoBookmark(head);
                showStoredDocument();
            }, {}, QStringLiteral("删除失败"));
        if (ok) {
            mergeAppliedIfOpen(w.lines());
            mergeAppliedIfOpen(h);
        }
    }
    // The header row shown now (the neighbour, or none) with its own lines and status,
    // read together.
    if (ok)
        w.showCurrentDocument();
    return ok;
}

} // namespace doc
