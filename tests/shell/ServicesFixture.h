#pragma once
// A main window over a test database, as the templates find it after sign-in, and a
// small calling window whose records the services read and change.
#include "ShellFakes.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "support/RecordHost.h"
#include "support/TestDb.h"
#include "support/SignIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace zx::test {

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
    QPointer<RecordHost> caller = new RecordHost;
};

} // namespace zx::test
