#include "shell/Formula.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FilterExpr.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/SqlText.h"
#include "shell/TextTokens.h"

#include <QSqlQuery>

namespace zx::svc {

namespace {

// The fields being changed by the calls now running, outermost first. Shared by
// nested calls, which reach calctotal again through the fields' change handlers.
struct Changing {
    const zx::DataSet* ds;
    QString name;
};

struct Cascade {
    QList<Changing> fields;
    int depth = 0;
    bool stopped = false; // a cycle was found: every open call stops
};

Cascade& cascade()
{
    static Cascade c;
    return c;
}

class CallScope {
public:
    CallScope(const zx::DataSet* ds, const QString& name)
    {
        Cascade& c = cascade();
        ++c.depth;
        c.fields.append({ds, name});
    }
    ~CallScope()
    {
        Cascade& c = cascade();
        c.fields.removeLast();
        if (--c.depth == 0)
            c.stopped = false;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

class Assigning {
public:
    Assigning(const zx::DataSet* ds, const QString& name) { cascade().fields.append({ds, name}); }
    ~Assigning() { cascade().fields.removeLast(); }
    Assigning(const Assigning&) = delete;
    Assigning& operator=(const Assigning&) = delete;
};

// The fields of the chain from the first change of `name` on, when it is being changed.
QStringList cycleTo(const zx::DataSet* ds, const QString& name)
{
    const QList<Changing>& all = cascade().fields;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].ds != ds || all[i].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QStringList path;
        for (int k = i; k < all.size(); ++k)
            if (path.isEmpty() || path.last().compare(all[k].name, Qt::CaseInsensitive) != 0)
                path << all[k].name;
        path << name;
        return path;
    }
    return {};
}

// False when writing the field would close a cycle; the message is shown once.
bool mayAssign(const zx::DataSet* ds, const QString& name, const ShowMessage& showMessage)
{
    const QStringList path = cycleTo(ds, name);
    if (path.isEmpty())
        return true;
    cascade().stopped = true;
    if (showMessage)
        showMessage(QStringLiteral("公式循环引用：%1").arg(path.join(QStringLiteral(" → "))));
    return false;
}

double numberOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        // A number written with an exponent ("1E-6") is a number too.
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw zx::FieldError(QStringLiteral("公式的结果不是数值: %1").arg(s));
        return d;
    }
    case QMetaType::QByteArray:
        throw zx::FieldError(QStringLiteral("公式的结果不是数值"));
    default:
        return v.toDouble();
    }
}

zx::DataSet& requireTarget(zx::DataSet* target)
{
    if (!target)
        throw zx::FieldError(QStringLiteral("公式的目标记录不存在"));
    return *target;
}

} // namespace

QString formulaFilter(const QString& fieldName)
{
    return QStringLiteral(" (calcuField=1) and (formula like %1) and (fieldid<>%2) ")
        .arg(zx::sql::quoted(QStringLiteral("%&") + fieldName + QStringLiteral("&%")), zx::sql::quoted(fieldName));
}

void calctotal(zx::Connection& conn, const QString& FieldName, zx::DataSet* head, zx::DataSet* detail,
               zx::DataSet* third, zx::DataSet& fieldDefs, int fieldSide, const ShowMessage& showMessage)
{
    zx::DataSet* target = fieldSide == 0 ? head : fieldSide == 1 ? detail : third;
    if (cascade().stopped)
        return;
    CallScope scope(target, FieldName);

    // Read before anything is computed: nested calls filter the definitions again.
    const QList<QStringList> formulas = definitionRows(
        fieldDefs, {QStringLiteral("fieldid"), QStringLiteral("formula")}, zx::FilterExpr::parse(formulaFilter(FieldName)));
    const RecordSources sources{head, detail, third};

    for (const QStringList& row : formulas) {
        if (cascade().stopped)
            return;
        const QString& fieldid = row.at(0);
        const QString& formula = row.at(1);
        const qsizetype bar = formula.indexOf(QLatin1Char('|'));

        if (bar >= 0) {
            const QString fieldList = formula.mid(bar + 1);
            // A formula that fills the changed field itself is not run by its change.
            if (fieldList.contains(FieldName))
                continue;
            QString source;
            try {
                source = SubstituteFieldTokensSql(formula.left(bar), sources);
            } catch (const FieldTokenError&) {
                if (showMessage)
                    showMessage(formulaErrorMessage());
                return;
            }
            const QStringList names = StrSplit(fieldList, QStringLiteral(";"));
            // Every value is read before the first is written: writing runs nested
            // formulas, each with a query of its own.
            QStringList texts;
            {
                zx::DataSet result;
                result.setConnection(&conn);
                result.setCommandText(QStringLiteral("select * from ") + source);
                result.open();
                for (int j = 0; j < names.size(); ++j) {
                    if (j >= result.fieldCount())
                        throw zx::DbError(QStringLiteral("公式 %1 的字段列表比查询结果的列多").arg(formula));
                    const zx::Field* f = result.field(j);
                    const bool isDouble = f->dataType() == zx::FieldType::Double;
                    texts << (isDouble && f->isNull() ? QStringLiteral("0") : f->asString());
                }
            }
            zx::DataSet& into = requireTarget(target);
            for (int j = 0; j < names.size(); ++j) {
                if (cascade().stopped || !mayAssign(&into, names.at(j), showMessage))
                    return;
                Assigning a(&into, names.at(j));
                into.edit();
                into.fieldByName(names.at(j))->setAsString(texts.at(j));
            }
            continue;
        }

        QString expr;
        try {
            expr = SubstituteFieldTokensSql(formula, sources);
        } catch (const FieldTokenError&) {
            if (showMessage)
                showMessage(formulaErrorMessage());
            return;
        }
        double value = 0;
        {
            QSqlQuery q = conn.query(QStringLiteral("select ") + expr + QStringLiteral(" as myvalue "));
            if (q.next())
                value = numberOf(q.value(0));
            q.finish();
        }
        zx::DataSet& into = requireTarget(target);
        if (!mayAssign(&into, fieldid, showMessage))
            return;
        Assigning a(&into, fieldid);
        into.edit();
        into.fieldByName(fieldid)->setAsFloat(value);
    }
}

} // namespace zx::svc
