// Two windows on one document of the demo, of each kind: window B changes the document
// (saves an edit, confirms it, un-confirms and edits it, or deletes it); window A, which
// read it before, is refused every command that would write (保存, 确认, 取消, 删单),
// writes nothing and then shows the document as stored, whole, as a fresh window on it
// shows it; one deleted meanwhile leaves A as B's own 删单 left B, nothing of it to print.
#include "support/DemoDocuments.h"

#include "shell/FormFactory.h"
#include "platform/widgets/DataGrid.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/MyType08.h"
#include "templates/documents/MyType16.h"
#include "templates/frame/DocLifecycle.h"
#include "templates/frame/DocumentFrame.h"
#include "templates/frame/Tcheckpost.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include <functional>

namespace zx::test {
namespace {

// What a clerk sees of a document window: its caption, the texts of its shown labels and
// editors (header, footer, status, creator line, line counter), the buttons it offers,
// the print entries it enables and the cells of its grids; a line each.
std::string view(DocumentFrame* w)
{
    QStringList out{w->windowTitle()};
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w))
            continue;
        if (const auto* l = qobject_cast<QLabel*>(c))
            out << QStringLiteral("label ") + l->text();
        else if (const auto* e = qobject_cast<QLineEdit*>(c))
            out << QStringLiteral("editor ") + e->text();
        else if (const auto* b = qobject_cast<QCheckBox*>(c))
            out << QStringLiteral("box ") + QString::number(b->isChecked());
        else if (const auto* t = qobject_cast<QToolButton*>(c))
            out << QStringLiteral("button ") + t->objectName();
    }
    for (const QAction* a : w->printmenu->actions())
        if (!a->data().toString().isEmpty() && a->isEnabled())
            out << QStringLiteral("print ") + a->text();
    for (const zx::DataGrid* g : w->findChildren<zx::DataGrid*>()) {
        if (!g->isVisibleTo(w) || !g->model())
            continue;
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                cells << g->model()->index(r, c).data().toString();
            out << g->objectName() + QLatin1Char(' ') + cells.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

// One value of a document that both windows change: where it lies in the window, and
// what the database holds of it.
struct Value {
    std::function<zx::DataSet*(DocumentFrame*)> rows; // positioned on the row it lies in
    QString field;
    QString stored;
};

zx::DataSet* firstLine(DocumentFrame* w)
{
    w->client_dttable->first();
    return w->client_dttable;
}

zx::DataSet* firstMeter(DocumentFrame* w)
{
    w->client_dttable->first();
    w->followDetailRow();
    w->client_detailtable->first();
    return w->client_detailtable;
}

zx::DataSet* header(DocumentFrame* w)
{
    return w->client_hdtable;
}

struct Document {
    const char* name;
    int type, formId;
    const char* code;
    const char* header; // the header table
    Value value;
};

const Document documents[] = {
    {"收费登记", 5, 2001, "SF00000002", "chargedoc_h",
     {firstLine, "quantity", "select quantity from chargedoc_d where rowid='000304'"}},
    {"票据管理", 5, 2003, "PJ00000001", "receipt_h",
     {firstLine, "totalmoney", "select totalmoney from receipt_d where rowid='000401'"}},
    {"抄表登记", 8, 2005, "CB00000001", "meterdoc_h",
     {firstMeter, "thisread", "select thisread from meterdoc_s where detailrowid='090011'"}},
    {"押金收据", 16, 2007, "YJ00000001", "depositdoc_h",
     {header, "amount", "select amount from depositdoc_h where doccode='YJ00000001'"}},
};

// What the other program did to the document meanwhile.
enum class Other { Edited, Confirmed, UnconfirmedAndEdited, Deleted };
// The command of window A that is refused for it.
enum class Command { Save, Confirm, Cancel, Delete };

struct Case {
    const Document* document;
    bool readConfirmed; // window A read the document confirmed (the two-table one alone un-confirms)
    Other other;
    Command command;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.document->name << (c.readConfirmed ? " read confirmed" : "") << ", other " << int(c.other) << ", command "
        << int(c.command);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    static const char* const others[] = {"Edited", "Confirmed", "UnconfirmedAndEdited", "Deleted"};
    static const char* const commands[] = {"Save", "Confirm", "Cancel", "Delete"};
    const Case& c = info.param;
    return std::string(c.document->code) + (c.readConfirmed ? "Confirmed" : "") + "_" + others[int(c.other)] + "_"
           + commands[int(c.command)];
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const Document& d : documents) {
        // Read unconfirmed, every command that writes is on the window.
        for (const Other o : {Other::Edited, Other::Confirmed, Other::Deleted})
            for (const Command c : {Command::Save, Command::Confirm, Command::Cancel, Command::Delete})
                out.push_back({&d, false, o, c});
        // Read confirmed, the two-table document offers 取消 alone.
        if (d.type == 5)
            for (const Other o : {Other::UnconfirmedAndEdited, Other::Deleted})
                out.push_back({&d, true, o, Command::Cancel});
    }
    return out;
}

class RefusedCommands : public DemoDocuments, public ::testing::WithParamInterface<Case> {
protected:
    RefusedCommands() : DemoDocuments(QStringLiteral("refusedcommands")) {}

    QString status(const Document& d)
    {
        return text(QStringLiteral("select docstatus from %1 where doccode='%2'")
                        .arg(QString::fromLatin1(d.header), QString::fromLatin1(d.code)));
    }

    // The document as a window reads it: confirmed or not, its status changed by a
    // window of its own.
    void bring(const Document& d, bool confirmed)
    {
        if ((status(d) == QStringLiteral("1")) == confirmed)
            return;
        DocumentFrame* w = open(d.type, d.formId, QString::fromLatin1(d.code));
        ASSERT_TRUE(w);
        messages.answer(true);
        if (confirmed)
            w->BT_postdataClick();
        else
            w->BT_cancelClick();
        delete w;
        ASSERT_EQ(status(d), confirmed ? QStringLiteral("1") : QStringLiteral("0")) << messages.texts().join('|').toStdString();
    }

    // Everything the database holds of the document: header, lines, sub-lines, log rows.
    QString stored(const Document& d)
    {
        const QString code = QString::fromLatin1(d.code);
        QStringList out;
        QSqlQuery row = db.conn().query(QStringLiteral("select * from %1 where doccode=?").arg(d.header), {code});
        while (row.next())
            for (int i = 0; i < row.record().count(); ++i)
                out << row.value(i).toString();
        for (const QString& sql :
             {QStringLiteral("select count(*) from log_%1 where doccode='%2'").arg(d.header, code),
              QStringLiteral("select total(quantity) || '/' || total(totalmoney) from chargedoc_d where doccode='%1'").arg(code),
              QStringLiteral("select total(totalmoney) from receipt_d where doccode='%1'").arg(code),
              QStringLiteral("select total(usage) from meterdoc_d where doccode='%1'").arg(code),
              QStringLiteral("select total(thisread) from meterdoc_s where doccode='%1'").arg(code)})
            out << text(sql);
        return out.join(QLatin1Char(';'));
    }
};

TEST_P(RefusedCommands, ShowTheDocumentAsStoredAndWriteNothing)
{
    const Case& c = GetParam();
    const Document& d = *c.document;
    const QString code = QString::fromLatin1(d.code);
    bring(d, c.readConfirmed);
    if (HasFatalFailure())
        return;
    DocumentFrame* a = open(d.type, d.formId, code);
    DocumentFrame* b = open(d.type, d.formId, code);
    ASSERT_TRUE(a && b);
    // A's edit, where the document takes one: what the refusal does with it shows.
    if (!c.readConfirmed)
        setField(d.value.rows(a), d.value.field, 15);

    messages.clear();
    messages.answer(true);
    switch (c.other) {
    case Other::Edited:
        setField(d.value.rows(b), d.value.field, 2);
        b->BT_saveClick();
        ASSERT_EQ(text(d.value.stored).toDouble(), 2) << messages.texts().join('|').toStdString();
        break;
    case Other::Confirmed:
        b->BT_postdataClick();
        ASSERT_EQ(status(d), QStringLiteral("1")) << messages.texts().join('|').toStdString();
        break;
    case Other::UnconfirmedAndEdited:
        b->BT_cancelClick();
        setField(d.value.rows(b), d.value.field, 2);
        b->BT_saveClick();
        ASSERT_EQ(status(d) + '/' + text(d.value.stored), QStringLiteral("0/2")) << messages.texts().join('|').toStdString();
        break;
    case Other::Deleted:
        if (c.readConfirmed)
            b->BT_cancelClick();
        messages.answer(true);
        b->BT_deldocClick();
        ASSERT_EQ(status(d), QString()) << messages.texts().join('|').toStdString();
        break;
    }
    const QString before = stored(d);
    messages.clear();

    messages.answer(true); // 确认, 删单 and 押金收据's 取消 ask first
    switch (c.command) {
    case Command::Save: a->BT_saveClick(); break;
    case Command::Confirm: a->BT_postdataClick(); break;
    case Command::Cancel: a->BT_cancelClick(); break;
    case Command::Delete: a->BT_deldocClick(); break;
    }
    const bool deleted = c.other == Other::Deleted;
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), deleted ? doc::DeletedByOthers : doc::ChangedByOthers)
        << messages.texts().join('|').toStdString();
    EXPECT_EQ(stored(d), before) << "nothing written";
    if (deleted) {
        // As B's own 删单 left B: no document, nothing to enter, save or print.
        EXPECT_EQ(a->client_hdtable->rowCount(), 0);
        EXPECT_EQ(a->statusLable->text(), QString());
        EXPECT_EQ(view(a), view(b));
    } else {
        DocumentFrame* fresh = open(d.type, d.formId, code);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(view(a), view(fresh));
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, RefusedCommands, ::testing::ValuesIn(cases()), caseName);

class StaleWindows : public DemoDocuments {
protected:
    StaleWindows() : DemoDocuments(QStringLiteral("stalewindows")) {}
};

// A window that shows a document as stored after a refusal works on from there: its
// 取消 of the document another window confirmed meanwhile un-confirms it.
TEST_F(StaleWindows, AfterARefusalTheWindowWorksOnTheDocumentAsStored)
{
    DocumentFrame* a = open(5, 2001, QStringLiteral("SF00000002"));
    DocumentFrame* b = open(5, 2001, QStringLiteral("SF00000002"));
    ASSERT_TRUE(a && b);
    b->client_dttable->last();
    setField(b->client_dttable, QStringLiteral("quantity"), 2);
    messages.answer(true);
    b->BT_postdataClick();
    ASSERT_EQ(text(QStringLiteral("select docstatus || '|' || totalmoney from chargedoc_h where doccode='SF00000002'")),
              QStringLiteral("1|438.24"));
    messages.clear();
    messages.answer(true);
    a->BT_deldocClick();
    EXPECT_EQ(messages.texts().last(), doc::ChangedByOthers);
    EXPECT_EQ(a->statusLable->text(), QStringLiteral("已确认"));
    EXPECT_DOUBLE_EQ(a->client_hdtable->fieldByName(QStringLiteral("totalmoney"))->asFloat(), 438.24);
    EXPECT_DOUBLE_EQ(a->client_dttable->sum(QStringLiteral("totalmoney")), 438.24);

    messages.clear();
    a->BT_cancelClick();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(text(QStringLiteral("select docstatus from chargedoc_h where doccode='SF00000002'")), QStringLiteral("0"));
    EXPECT_EQ(a->statusLable->text(), QStringLiteral("未确认"));
}

} // namespace
} // namespace zx::test
