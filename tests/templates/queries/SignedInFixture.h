#pragma once
// A test signed in as user u1 (张三) with full rights over its own database, with the
// message boxes scripted; the template windows a test leaves open are freed after it.
#include "platform/widgets/FormTemplate.h"
#include "platform/widgets/Messages.h"
#include "shell/main.h"
#include "support/SignIn.h"
#include "support/TestDb.h"
#include "support/Windows.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

class SignedInFixture : public ::testing::Test {
protected:
    explicit SignedInFixture(const QStringList& fixtures = {}) : db(fixtures) {}

    void SetUp() override
    {
        zx::test::signIn(db.conn());
    }

    void TearDown() override
    {
        zx::test::closeTemplateWindows();
        delete mainform.data();
    }

    zx::test::TestDb db;
    zx::ScriptedMessages messages;
};
