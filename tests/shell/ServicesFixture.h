#pragma once
// A main window over a test database, as the templates find it after sign-in, and a
// small calling window whose records the services read and change.
#include "ShellFakes.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "support/TestDb.h"
#include "support/SignIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace zx::test {

// A calling template: its datasets are its children, so they go with it.
class CallerWindow : public FormTemplate {
public:
    void Init() override {}

    // An in-memory dataset of `fields` (name, type) with one record per row of `rows`
    // (a null text leaves the field null).
    DataSet* table(const std::vector<std::pair<QString, FieldType>>& fields, const QList<QStringList>& rows)
    {
        auto* ds = new DataSet(this);
        for (const auto& [name, type] : fields)
            ds->addFieldDef(name, type);
        ds->createDataSet();
        for (const QStringList& row : rows) {
            ds->append();
            for (int i = 0; i < row.size(); ++i)
                if (!row[i].isNull())
                    ds->field(i)->setAsString(row[i]);
            ds->post();
        }
        ds->mergeChangeLog(); // as if read from the database
        ds->first();
        return ds;
    }
};

class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        zx::test::signIn(db.conn());
    }
    void TearDown() override
    {
        delete caller.data();
        flushDeletes();
        delete mainform.data();
    }

    // The field definitions of a form, as a template holds them.
    DataSet* defs(int formId)
    {
        auto* ds = new DataSet(caller ? static_cast<QObject*>(caller.data()) : mainform.data());
        ds->setConnection(&db.conn());
        ds->setCommandText(QStringLiteral("select * from gfield where formid=%1 order by statisid").arg(formId));
        ds->open();
        return ds;
    }

    // One gfield row: formid, fieldid, statisid and further "column=SQL value" items.
    void field(int formId, const QString& fieldid, int statisid, const QStringList& more = {})
    {
        QStringList cols{QStringLiteral("formid"), QStringLiteral("fieldid"), QStringLiteral("statisid")};
        QStringList vals{QString::number(formId), QStringLiteral("'%1'").arg(fieldid), QString::number(statisid)};
        for (const QString& pair : more) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            cols << pair.left(eq).trimmed();
            vals << pair.mid(eq + 1).trimmed();
        }
        db.run(QStringLiteral("insert into gfield (%1) values (%2)").arg(cols.join(','), vals.join(',')));
    }

    TestDb db{{}, QStringLiteral("svc")};
    ScriptedMessages messages;
    QPointer<CallerWindow> caller = new CallerWindow;
};

} // namespace zx::test
