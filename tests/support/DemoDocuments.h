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

    TestDb db;
    ScriptedMessages messages;
};

} // namespace zx::test
