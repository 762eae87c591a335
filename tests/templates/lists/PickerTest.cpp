// The single-table list as the default lookup picker: filtered by its opener, returning
// the chosen row, and returning a single match at once when opened by the Enter key.
#include "ListsFixture.h"

#include "platform/widgets/DataGrid.h"

#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

using namespace zx;
using namespace zx::test;

namespace {

// Reads a field of the caller's record as text; the field must exist there, because the result of
// fieldByName is used without a check.
QString targetText(RecordHost& c, const char* field)
{
    return c.record->fieldByName(QString::fromLatin1(field))->asString();
}

} // namespace

TEST_F(Lists, PickerListsOnlyWhatItsOpenerAllowsAndReturnsTheChosenRow)
{
    // The lambda sets the picker's opener properties before the picker builds its list, so every
    // filter below is in place for the first query.
    Ttype01* w = open(501, [this](Ttype01& p) {
        p.FormType = 0;
        p.setReturnVisible(true);
        p.TargetData = caller->record;
        p.SourceFields = "itemcode;itemname;price";
        p.TargetFields = "itemcode;itemname;price";
        p.PresetFields = "actived";
        p.PresetValues = {"1"};
        p.SeekField = "itemcode";
        p.SeekText = "F";
        // An "or" in the filter stays inside it: the inactive F03 (9.9) does not come back.
        p.ExtraFilter = "price > 3 or itemcode = 'F10'";
        // ByButton 1 marks an opening by the button, so the list is shown even when only one row
        // matches.
        p.ByButton = 1;
    });
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->BT_return->isHidden());
    // Only F02 and F10 pass every condition together: the preset actived 1, the seek text F on
    // itemcode, and one branch of the extra filter.
    EXPECT_EQ(column(*w->client_hdtable, "itemcode"), QStringList({"F02", "F10"}));
    EXPECT_FALSE(w->BaseSQL.contains("F10")); // the list's own query keeps no opener filter

    // Makes F10 the current row; the return button copies the current row's source fields into the
    // matching target fields.
    ASSERT_TRUE(w->client_hdtable->locate("itemcode", "F10"));
    w->BT_return->click();
    EXPECT_EQ(targetText(*caller, "itemcode"), "F10");
    EXPECT_EQ(targetText(*caller, "itemname"), "O'Brien费");
    // F10's price of 1 fails price > 3, so it is listed only through the itemcode branch of the
    // filter.
    EXPECT_DOUBLE_EQ(caller->record->fieldByName("price")->asFloat(), 1.0);
    // After a return the picker closes itself.
    EXPECT_TRUE(w->isClosed());
}

TEST_F(Lists, PickerValuesAreValuesNotSql)
{
    Ttype01* w = open(501, [this](Ttype01& p) {
        p.setReturnVisible(true);
        p.TargetData = caller->record;
        p.SourceFields = "itemcode;itemname";
        p.TargetFields = "itemcode;itemname";
        p.PresetFields = "itemname";
        // The quoted text must be compared as a literal item name: no row has that name, so the
        // list is empty and no database error reaches the messages.
        p.PresetValues = {"x' or '1'='1"};
        p.ByButton = 1;
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(w->client_hdtable->rowCount(), 0);

    Ttype01* seek = open(501, [this](Ttype01& p) {
        p.setReturnVisible(true);
        p.TargetData = caller->record;
        p.SourceFields = "itemcode;itemname";
        p.TargetFields = "itemcode;itemname";
        p.SeekField = "ITEMNAME"; // found in the target list without regard to case
        // The apostrophe in the seek text must be matched as a character, which finds F10's
        // O'Brien费.
        p.SeekText = "O'B";
        p.ByButton = 1;
    });
    EXPECT_EQ(column(*seek->client_hdtable, "itemcode"), QStringList({"F10"}));
}

// A value holding ';' stays one value: it never shifts into the next preset field.
TEST_F(Lists, PickerPresetValuesHoldingSemicolonsStayInTheirFields)
{
    // S2 is the only inactive row and holds ';' inside its name; S3's whole name is ';'.
    db.run("insert into feeitem (rowid, itemcode, itemname, price, actived) values"
           " ('000020', 'S1', 'A', 1, 1), ('000021', 'S2', 'A;1', 1, 0), ('000022', 'S3', ';', 1, 1)");
    // Each call opens a new picker with no target and only the two presets, and returns the item
    // codes it lists.
    const auto listed = [this](const QStringList& values) {
        Ttype01* w = open(501, [&values](Ttype01& p) {
            p.setReturnVisible(true);
            p.PresetFields = "itemname;actived";
            p.PresetValues = values;
            p.ByButton = 1;
        });
        return column(*w->client_hdtable, "itemcode");
    };
    // The pair is read as itemname 'A;1' and actived 0, which only S2 has.
    EXPECT_EQ(listed({"A;1", "0"}), QStringList({"S2"}));
    EXPECT_EQ(listed({";", "1"}), QStringList({"S3"}));
    // Plain 'A' lists S1 but not S2's 'A;1', so each preset value must equal the whole field.
    EXPECT_EQ(listed({"A", "1"}), QStringList({"S1"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(Lists, EnterKeyReturnsASingleMatchAtOnceWithoutShowing)
{
    // Only the first case meets every condition for an at-once return: opened by Enter (byButton
    // 0), exactly one match, the return button shown and a target record set; each other case
    // lacks exactly one of these.
    struct Case {
        const char* name;
        quint8 byButton;
        const char* seek;
        bool returnShown;
        bool withTarget;
        bool returnsAtOnce;
    } cases[] = {
        {"one match by Enter", 0, "F02", true, true, true},
        {"several matches", 0, "F0", true, true, false},
        {"no match", 0, "X", true, true, false},
        {"one match by the button", 1, "F02", true, true, false},
        {"browsing only", 0, "F02", false, true, false},
        {"nothing to return into", 0, "F02", true, false, false},
    };
    for (const Case& c : cases) {
        // Drops what an earlier case wrote into the caller, so the empty itemname check in the
        // else branch holds for each case; the show counter is reset for the same reason.
        caller->record->discardPending();
        shows.shows = 0;
        Ttype01* w = open(501, [&](Ttype01& p) {
            p.setReturnVisible(c.returnShown);
            // Without a target, TargetData stays unset and the picker has nothing to return into.
            if (c.withTarget)
                p.TargetData = caller->record;
            p.SourceFields = "itemcode;itemname";
            p.TargetFields = "itemcode;itemname";
            p.SeekField = "itemcode";
            p.SeekText = QString::fromLatin1(c.seek);
            p.ByButton = c.byButton;
        });
        if (c.returnsAtOnce) {
            EXPECT_EQ(shows.shows, 0) << c.name;
            EXPECT_TRUE(w->isClosed()) << c.name;
            // A picker that returned at once leaves no task button behind.
            EXPECT_EQ(w->taskButton(), nullptr) << c.name;
            // 水费 is F02's itemname, copied from the single match.
            EXPECT_EQ(targetText(*caller, "itemname"), "水费") << c.name;
        } else {
            EXPECT_EQ(shows.shows, 1) << c.name;
            EXPECT_FALSE(w->isClosed()) << c.name;
            EXPECT_TRUE(targetText(*caller, "itemname").isEmpty()) << c.name;
            // Closes the shown picker so the next case starts with none open.
            w->close();
        }
    }
}

TEST_F(Lists, AReturnIntoAClosedCallerWritesNothing)
{
    Ttype01* w = open(501, [this](Ttype01& p) {
        p.setReturnVisible(true);
        p.TargetData = caller->record;
        p.SourceFields = "itemcode";
        p.TargetFields = "itemcode";
        p.ByButton = 1;
    });
    // The caller is destroyed while the picker is open; the return click must then write nothing,
    // raise no message and still close the picker.
    delete caller.data();
    w->BT_return->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(w->isClosed());
}

TEST_F(Lists, EnterInALookupCellFillsTheRowFromTheOnlyMatch)
{
    Ttype01* customers = open(502);
    DataSet& rows = *customers->client_hdtable;
    customers->dbg1->setSelectedField("itemcode");
    // Puts the row in edit state so the typed code is held in the row being edited when Enter is
    // pressed.
    rows.edit();
    rows.fieldByName("itemcode")->setAsString("F02");
    customers->dbg1->setFocus();
    // F02 is the only item with this code, so Enter fills the row from it without showing a
    // picker.
    QTest::keyClick(customers->dbg1, Qt::Key_Return);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Enter then goes on as Tab, past the read-only columns the lookup filled.
    const auto at = [&rows](const char* field) { return rows.value(0, rows.fieldIndex(field)); };
    EXPECT_EQ(at("itemname").toString(), "水费");
    EXPECT_DOUBLE_EQ(at("price").toDouble(), 3.5);
    // The returned price runs the formula: 100 m² at 3.5.
    EXPECT_DOUBLE_EQ(at("monthfee").toDouble(), 350.0);
    // No picker window stayed behind.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Every other list window found here must already be closed.
        if (auto* p = qobject_cast<Ttype01*>(top); p && p != customers) {
            EXPECT_TRUE(p->isClosed());
        }
    }

    // The ellipsis opens the picker, shown; the inactive item is filtered out.
    rows.fieldByName("itemcode")->setAsString("");
    customers->dbg1->setSelectedField("itemcode"); // Enter moved on to the next column
    // This time the lookup is opened by its button with an empty code, so the picker is shown
    // rather than returning a match.
    customers->dbg1EditButtonClick();
    Ttype01* picker = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The last open list window other than the customers list is taken as the picker.
        if (auto* p = qobject_cast<Ttype01*>(top); p && p != customers && !p->isClosed())
            picker = p;
    }
    ASSERT_TRUE(picker);
    // Added to opened, like the windows from open(), so the picker is closed along with them.
    opened << picker;
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->FormType, 0);
    // With no seek text, every active item is listed; the inactive F03 is left out.
    EXPECT_EQ(column(*picker->client_hdtable, "itemcode"), QStringList({"F01", "F02", "F10"}));
}

TEST_F(Lists, AClickedRowReturnsAsTheOneRowAndTheCallerMovesOn)
{
    // A fee item without a price; the caller's grid waits in its first column.
    db.run("insert into feeitem (rowid, itemcode, itemname, price, actived) values ('000020', 'F20', '临时项', null, 1);");
    // The caller's grid shows three columns over the caller's record, with the first column
    // selected.
    auto* grid = new DataGrid(caller);
    grid->setDataSet(caller->record);
    for (const char* f : {"itemcode", "itemname", "price"})
        grid->addColumn(f);
    grid->setSelectedIndex(0);
    Ttype01* w = open(501, [this, grid](Ttype01& p) {
        p.setReturnVisible(true);
        p.TargetData = caller->record;
        p.SourceFields = "itemcode;itemname;price";
        p.TargetFields = "itemcode;itemname;price";
        // Gives the picker the caller's grid, so after a return it can move that grid to the next
        // column.
        p.CallerGrid = grid;
        p.ByButton = 1;
    });
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(w->client_hdtable->locate("itemcode", "F20"));
    const int row = w->client_hdtable->currentRow();
    // Clicks the centre of column 1 in F20's row, which is the way a user selects that row.
    QTest::mouseClick(w->dbg1->viewport(), Qt::LeftButton, {},
                      w->dbg1->visualRect(w->dbg1->model()->index(row, 1)).center());
    ASSERT_EQ(w->dbg1->selectedBookmarks().size(), 1) << "a click selects the row it lands on";

    w->BT_return->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Only the clicked row is returned, so the caller ends up with one record.
    EXPECT_EQ(caller->record->recordCount(), 1);
    EXPECT_EQ(caller->record->fieldByName("itemcode")->asString(), "F20");
    // F20's price is null in the database, but the float target receives 0 rather than null.
    EXPECT_FALSE(caller->record->fieldByName("price")->isNull()) << "a float target receives 0 for nothing";
    EXPECT_EQ(caller->record->fieldByName("price")->asFloat(), 0.0);
    // The price, 0, is the first column still to fill.
    EXPECT_EQ(grid->selectedIndex(), 2);
    EXPECT_TRUE(w->isClosed());
}
