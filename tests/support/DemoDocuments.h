#pragma once
// The demo's documents as a clerk works with them: a fresh demo database, signed in as
// admin, the posting check's box answered as accepted, the messages scripted, and a
// document opened by its form type, form id and code as its document list opens it.
#include "support/DocFixture.h"

#include "shell/FormFactory.h"
#include "templates/frame/DocumentFrame.h"
#include "templates/frame/Tcheckpost.h"

namespace zx::test {

class DemoDocuments : public ::testing::Test {
protected:
    // `name` names the test database's connection.
    explicit DemoDocuments(const QString& name) : db{demoScripts(), name} {}

    void SetUp() override
    {
        signIn(db.conn(), 1, {QStringLiteral("admin"), QStringLiteral("管理员")});
        Tcheckpost::modalRunner() = [](Tcheckpost&) { return int(QDialog::Accepted); };
    }
    void TearDown() override
    {
        Tcheckpost::modalRunner() = nullptr;
        closeTemplateWindows();
        delete mainform.data();
    }

    DocumentFrame* open(int type, int formId, const QString& code)
    {
        auto* w = qobject_cast<DocumentFrame*>(zx::openForm(
            type,
            [&](zx::FormTemplate& f) {
                f.FormId = formId;
                f.DocCode = code;
            },
            false));
        EXPECT_NE(w, nullptr);
        return w;
    }

    QString text(const QString& sql) { return db.conn().scalar(sql).toString(); }

    // One field of the current record set and posted.
    static void setField(zx::DataSet* ds, const QString& field, const QVariant& v)
    {
        if (ds->state() == zx::DataSetState::Browse)
            ds->edit();
        ds->fieldByName(field)->setValue(v);
        ds->post();
    }

    // A new 收费登记 of `customer` with one line of `item` at 10 × 1, not saved yet.
    DocumentFrame* newCharge(const char* customer, const char* item)
    {
        DocumentFrame* w = open(5, 2001, QString());
        setField(w->client_hdtable, "cltcode", QString::fromLatin1(customer));
        w->BT_ADDClick();
        zx::DataSet* d = w->client_dttable;
        d->fieldByName(QStringLiteral("itemcode"))->setValue(QString::fromLatin1(item));
        d->fieldByName(QStringLiteral("price"))->setValue(10);
        d->fieldByName(QStringLiteral("quantity"))->setValue(1);
        d->post();
        return w;
    }

    TestDb db;
    ScriptedMessages messages;
};

} // namespace zx::test
