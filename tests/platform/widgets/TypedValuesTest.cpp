// A value typed into a grid cell or an editor that its field cannot take is refused with
// a message naming the field by the caption the user reads, the same in both places.
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"

#include "platform/data/DataSet.h"
#include "platform/db/Errors.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using zx::DataSet;
using zx::DataSetState;
using zx::FieldType;

void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A customer list as 客户资料 has it: a code, a monthly price, a move-in date kept as text.
struct TypedValues : ::testing::Test {
    zx::ScriptedMessages messages;
    DataSet ds;
    QWidget window;
    zx::DataGrid* grid = new zx::DataGrid(&window);

    void SetUp() override
    {
        ds.addFieldDef("cltcode", FieldType::String, 10);
        ds.addFieldDef("price", FieldType::Double);
        ds.addFieldDef("checkindate", FieldType::String, 10);
        ds.createDataSet();
        ds.append();
        ds.fieldByName("cltcode")->setAsString("K0001");
        ds.fieldByName("price")->setAsFloat(2.5);
        ds.fieldByName("checkindate")->setAsString("2024-03-01");
        ds.post();
        ds.mergeChangeLog();
        grid->setGeometry(0, 0, 400, 200);
        grid->setDataSet(&ds);
        const char* columns[][2] = {{"cltcode", "客户编码"}, {"price", "月单价"}, {"checkindate", "入住日期"}};
        for (const auto& [field, title] : columns)
            grid->addColumn(field)->setTitle(QString::fromUtf8(title));
        grid->column(2)->setDateInput(true);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QLineEdit* typeInCell(int col, const QString& text)
    {
        const QModelIndex at = grid->model()->index(0, col);
        grid->setCurrentIndex(at);
        grid->edit(at);
        auto* ed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (ed) {
            ed->selectAll();
            typeText(ed, text);
        }
        return ed;
    }
    QString value(const char* field) const { return ds.fieldByName(field)->asString(); }
};

} // namespace

TEST_F(TypedValues, AGridCellRefusesWhatItsFieldCannotTakeNamingTheColumnTitle)
{
    const struct {
        int col;
        const char* typed;
        const char* message;
        const char* field;
        const char* kept;
    } cases[] = {
        {1, "2O.5", "'2O.5' 不是有效的数值 (月单价)", "price", "2.5"},
        {2, "2026-13-45", "'2026-13-45' 不是有效的日期 (入住日期)，日期格式为 yyyy-mm-dd", "checkindate", "2024-03-01"},
        {2, "2026-02-30", "'2026-02-30' 不是有效的日期 (入住日期)，日期格式为 yyyy-mm-dd", "checkindate", "2024-03-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        QLineEdit* ed = typeInCell(c.col, QString::fromUtf8(c.typed));
        ASSERT_NE(ed, nullptr);
        // A save first writes what is still in the cell: refused, and the save stops there.
        EXPECT_FALSE(grid->commitEdit());
        EXPECT_EQ(messages.texts(zx::MessageKind::Error), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(value(c.field), QString::fromUtf8(c.kept));
        EXPECT_EQ(ds.state(), DataSetState::Edit) << "the row stays in edit";
        EXPECT_EQ(ed->text(), QString::fromUtf8(c.typed)) << "the text stays to be corrected";
        // A post asked for later tries it again, and is refused too.
        EXPECT_THROW(ds.post(), zx::FieldError);
        EXPECT_EQ(value(c.field), QString::fromUtf8(c.kept));
        QTest::keyClick(ed, Qt::Key_Escape); // the editor closes
        ds.discardEdit();
    }
    // A real date is written as the date editors write it.
    QLineEdit* ed = typeInCell(2, "2026-1-5");
    ASSERT_NE(ed, nullptr);
    EXPECT_TRUE(grid->commitEdit());
    EXPECT_EQ(value("checkindate"), "2026-01-05");
}

TEST_F(TypedValues, TheHeaderDateEditorSaysTheSameNamingItsLabel)
{
    auto* label = new QLabel(QStringLiteral("入住日期"), &window);
    auto* editor = new zx::DbDateEdit(&window);
    label->setBuddy(editor);
    editor->setDataSource(&ds, "checkindate");
    editor->setGeometry(0, 220, 120, 24);
    editor->show();
    editor->selectAll();
    typeText(editor, "2026-13-45");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(messages.texts(zx::MessageKind::Error), QStringList{"'2026-13-45' 不是有效的日期 (入住日期)，日期格式为 yyyy-mm-dd"});
    EXPECT_EQ(value("checkindate"), "2024-03-01");
    // Whatever shows the field, the dataset names it by that caption.
    EXPECT_EQ(ds.fieldByName("checkindate")->displayLabel(), "入住日期");
    EXPECT_EQ(ds.fieldByName("price")->displayLabel(), "月单价");
}

// A stored text read as a number or a date is refused naming the caption too, whichever
// conversion reads it.
TEST_F(TypedValues, AStoredTextReadAsANumberOrADateNamesTheCaption)
{
    const zx::Field* code = ds.fieldByName("cltcode");
    const struct {
        const char* what;
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {"asFloat", [code] { code->asFloat(); }, "'K0001' 不是有效的数值 (客户编码)"},
        {"asInteger", [code] { code->asInteger(); }, "'K0001' 不是有效的整数 (客户编码)"},
        {"asDateTime", [code] { code->asDateTime(); }, "'K0001' 不是有效的日期 (客户编码)，日期格式为 yyyy-mm-dd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.read();
            ADD_FAILURE() << "read as a value of another kind";
        } catch (const zx::FieldError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}
