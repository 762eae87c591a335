// The rights of every document kind in one table: which of the document commands a
// window shows and records as the user's rights, whether it is editable, what its detail
// grid allows and whether it offers 9802, from the user's full rights, the user's row of
// form rights and the form's own flags (showadd, showdel, showsave, queryform), for an
// unconfirmed and a confirmed document; and the document list beside them.
#include "support/DocFixture.h"

#include "shell/FormFactory.h"

#include <optional>
#include <string>

namespace zx::test {
namespace {

using Op = zx::DataGrid;

// The document commands, as the rights name them and as the table below writes them.
struct Command {
    const char* button;
    const char* word;
};
constexpr Command commands[] = {{"BT_add", "add"},       {"BT_DEL", "del"},       {"BT_save", "save"},
                                {"BT_cancel", "cancel"}, {"BT_adddoc", "adddoc"}, {"BT_deldoc", "deldoc"},
                                {"BT_postdata", "post"}};

struct RightsCase {
    const char* name;
    int formType;            // 5, 8 and 16 the documents, 9 the list of form 7001's documents
    const char* doc;         // the document opened: D001, T001, S001 unconfirmed; D002, T003, S002 confirmed
    int fullRights;
    const char* rightsRow;   // the user's form rights: adddata, deldata, modifydata, savedata, adddoc,
                             // deldoc, postdata; null: no row for the form
    const char* formFlags;   // set on the form's gform row; null: every button shown, not query-only
    const char* rights;      // the commands recorded as rights
    const char* shown;       // the commands shown once the document's status is applied
    bool rightModify;        // the form could be edited before the status gave anything back
    bool editable;           // the window is editable with the status applied
    std::optional<Op::Operations> ops; // the detail grid's operations; none: no detail grid
    bool metaForm;           // 9802 is offered
};

constexpr auto none = Op::Operations{};
constexpr auto all = Op::AllOperations;
constexpr auto insertOnly = Op::Operations{Op::OpInsert | Op::OpUpdate | Op::OpAppend};
constexpr auto deleteOnly = Op::Operations{Op::OpUpdate | Op::OpDelete};
constexpr auto updateOnly = Op::Operations{Op::OpUpdate};
constexpr const char* every = "add del save cancel adddoc deldoc post";

// The two-table document takes its buttons from the form's flags alone and gives an
// unconfirmed document every grid operation; the three-table and single-table documents
// take theirs from the user's rights (the three-table one leaves "新单" to the list under
// full rights); a confirmed document keeps only what its status does not take.
const RightsCase cases[] = {
    // The two-table document.
    {"5 full rights", 5, "D001", 1, nullptr, nullptr, every, every, true, true, all, true},
    {"5 the user's rights are not read", 5, "D001", 0, nullptr, nullptr, every, every, true, true, all, false},
    {"5 no add", 5, "D001", 1, nullptr, "showadd=0", "del save cancel adddoc deldoc post",
     "del save cancel adddoc deldoc post", true, true, all, true},
    {"5 no delete, no save", 5, "D001", 1, nullptr, "showdel=0, showsave=0", "add cancel adddoc deldoc post",
     "add cancel adddoc deldoc post", true, true, all, true},
    {"5 query-only", 5, "D001", 1, nullptr, "queryform=1", "cancel adddoc deldoc post", "cancel adddoc deldoc post",
     false, true, all, true},
    {"5 confirmed", 5, "D002", 1, nullptr, nullptr, every, "cancel adddoc", true, false, none, true},
    {"5 confirmed, no add", 5, "D002", 1, nullptr, "showadd=0", "del save cancel adddoc deldoc post", "cancel adddoc",
     true, false, none, true},

    // The three-table document.
    {"8 full rights", 8, "T001", 1, nullptr, nullptr, "add del save cancel deldoc post",
     "add del save cancel deldoc post", true, true, all, true},
    {"8 no row", 8, "T001", 0, nullptr, nullptr, "cancel", "cancel", false, true, none, false},
    {"8 all but delete", 8, "T001", 0, "1, 0, 1, 1, 1, 1, 1", nullptr, "add save cancel adddoc deldoc post",
     "add save cancel adddoc deldoc post", true, true, insertOnly, false},
    {"8 delete and modify", 8, "T001", 0, "0, 1, 1, 0, 0, 0, 0", nullptr, "del cancel", "del cancel", true, true,
     deleteOnly, false},
    {"8 modify and save", 8, "T001", 0, "0, 0, 1, 1, 0, 0, 0", nullptr, "save cancel", "save cancel", true, true,
     updateOnly, false},
    {"8 no modify", 8, "T001", 0, "1, 1, 0, 1, 0, 0, 0", nullptr, "add del save cancel", "add del save cancel", false,
     true, none, false},
    {"8 query-only", 8, "T001", 1, nullptr, "queryform=1", "deldoc post", "deldoc post", false, true, none, true},
    {"8 confirmed", 8, "T003", 1, nullptr, nullptr, "add del save cancel deldoc post", "", true, false, none, true},
    {"8 confirmed, every right", 8, "T003", 0, "1, 1, 1, 1, 1, 1, 1", nullptr, every, "adddoc", true, false, none,
     false},

    // The single-table document: no lines, so no "增加" and "删除".
    {"16 full rights", 16, "S001", 1, nullptr, nullptr, "save cancel adddoc deldoc post",
     "save cancel adddoc deldoc post", true, true, std::nullopt, true},
    {"16 no row", 16, "S001", 0, nullptr, nullptr, "", "", false, true, std::nullopt, false},
    {"16 no row, confirmed", 16, "S002", 0, nullptr, nullptr, "", "", false, false, std::nullopt, false},
    {"16 new and confirm", 16, "S001", 0, "1, 1, 0, 0, 1, 0, 1", nullptr, "adddoc post", "adddoc post", false, true,
     std::nullopt, false},
    {"16 new and confirm, confirmed", 16, "S002", 0, "1, 1, 0, 0, 1, 0, 1", nullptr, "adddoc post", "adddoc", false,
     false, std::nullopt, false},
    {"16 modify, save, delete", 16, "S001", 0, "0, 0, 1, 1, 0, 1, 0", nullptr, "save cancel deldoc",
     "save cancel deldoc", true, true, std::nullopt, false},
    {"16 modify, save, delete, confirmed", 16, "S002", 0, "0, 0, 1, 1, 0, 1, 0", nullptr, "save cancel deldoc", "",
     true, false, std::nullopt, false},
    {"16 query-only", 16, "S001", 1, nullptr, "queryform=1", "adddoc deldoc post", "adddoc deldoc post", false, true,
     std::nullopt, true},
    {"16 confirmed", 16, "S002", 1, nullptr, nullptr, "save cancel adddoc deldoc post", "adddoc", true, false,
     std::nullopt, true},

    // The document list edits nothing: rights or not, only 9802 follows full rights.
    {"9 full rights", 9, "", 1, nullptr, nullptr, "", "", true, false, none, true},
    {"9 every right", 9, "", 0, "1, 1, 1, 1, 1, 1, 1", nullptr, "", "", true, false, none, false},
};

class Rights : public Docs {
protected:
    void SetUp() override
    {
        Docs::SetUp();
        // Each document kind has an unconfirmed document (status 0) and a confirmed one (1):
        // D001 and D002 already, T003, S001 and S002 here.
        db.run(QStringLiteral(R"(
insert into tdoc_h (doccode, formid, docdate, docstatus, cltcode, note, entername, enterdate) values
  ('T003', 7002, '2026-12-07', 1, 'K02', null, '李四', '2026-12-07'),
  ('S001', 7004, '2026-12-03', 0, null, '一', '张三', '2026-12-03'),
  ('S002', 7004, '2026-12-04', 1, null, '二', '张三', '2026-12-04');
insert into _sysdatefilter (formid, begindate, enddate, showallnopost) values (7001, -100000, 100000, 1);
)"));
    }

    TemplateFrame* open(const RightsCase& c)
    {
        const int formId = c.formType == 5 || c.formType == 9 ? 7001 : c.formType == 8 ? 7002 : 7004;
        FormTemplate* w = zx::openForm(
            c.formType,
            [&](FormTemplate& f) {
                f.FormId = formId;
                f.DocCode = QString::fromUtf8(c.doc);
                if (c.formType == 9)
                    f.ListType = 9;
            },
            false);
        return qobject_cast<TemplateFrame*>(w);
    }

    // The commands that `has` says yes to, in the table's words.
    static std::string words(const std::function<bool(const QString&)>& has)
    {
        std::string out;
        for (const Command& c : commands)
            if (has(QString::fromLatin1(c.button)))
                out += (out.empty() ? "" : " ") + std::string(c.word);
        return out;
    }
};

TEST_F(Rights, EachDocumentKindShowsAndRecordsWhatTheRightsAndTheFormAllow)
{
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.run(QStringLiteral("delete from _sysformright; update gform set showadd=1, showdel=1, showsave=1, "
                              "queryform=0 where formid in (7001, 7002, 7004)"));
        if (c.rightsRow)
            db.run(QStringLiteral("insert into _sysformright (usercode, formid, adddata, deldata, modifydata, savedata, "
                                  "adddoc, deldoc, postdata) select 'u1', formid, %1 from gform "
                                  "where formid in (7001, 7002, 7004)")
                       .arg(QString::fromUtf8(c.rightsRow)));
        if (c.formFlags)
            db.run(QStringLiteral("update gform set %1 where formid in (7001, 7002, 7004)")
                       .arg(QString::fromUtf8(c.formFlags)));
        mainform->FullRights = c.fullRights;
        mainform->loadUserData();

        TemplateFrame* w = open(c);
        ASSERT_NE(w, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(w->isClosed()) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(words([w](const QString& b) { return w->Rights.value(b); }), c.rights);
        EXPECT_EQ(words([w](const QString& b) { return w->button(b) && !w->button(b)->isHidden(); }), c.shown);
        if (c.formType != 9) { // the list keeps no rights of its own
            EXPECT_EQ(w->RightModify, c.rightModify);
            EXPECT_EQ(w->Editable, c.editable);
        }
        if (c.ops) {
            EXPECT_EQ(w->dbg1->allowedOperations(), *c.ops);
        }
        bool metaForm = false;
        for (const QAction* a : w->findChildren<QAction*>())
            metaForm = metaForm || a->data().toInt() == ListFrame::ActionMetaForm;
        EXPECT_EQ(metaForm, c.metaForm);
        closeTemplateWindows();
    }
}

} // namespace
} // namespace zx::test
