// A date that does not exist is refused by every kind of date editor with the same
// message, and the typed text stays: it never becomes another date.
#include "platform/widgets/DataEditors.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DateBox.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using zx::DataSet;
using zx::FieldType;

void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// One kind of date editor, set up on a record whose date is 2026-02-01.
struct Kind {
    const char* name;
    // Types `text` into the editor as a user would, ends it with Enter and gives what the
    // editor then shows.
    std::function<QString(DataSet&, const QString& text)> type;
};

const char* const kCaption = "凭证日期";

const Kind kKinds[] = {
    {"filter box",
     [](DataSet&, const QString& text) {
         zx::DateBox box;
         box.setCaption(kCaption);
         box.setDate(QDate(2026, 2, 1));
         box.show();
         box.selectAll();
         typeText(&box, text);
         QTest::keyClick(&box, Qt::Key_Return);
         EXPECT_FALSE(box.date().isValid()) << "no other date is made of the text";
         return box.text();
     }},
    {"panel editor",
     [](DataSet& ds, const QString& text) {
         QWidget panel;
         auto* label = new QLabel(QString::fromUtf8(kCaption), &panel);
         auto* ed = new zx::DbDateEdit(&panel);
         label->setBuddy(ed);
         ed->setDataSource(&ds, "docdate");
         panel.show();
         ed->selectAll();
         typeText(ed, text);
         QTest::keyClick(ed, Qt::Key_Return);
         return ed->text();
     }},
    {"grid cell",
     [](DataSet& ds, const QString& text) {
         zx::DataGrid grid;
         grid.setDataSet(&ds);
         zx::GridColumn* c = grid.addColumn("docdate");
         c->setTitle(QString::fromUtf8(kCaption));
         c->setDateInput(true);
         grid.show();
         grid.setCurrentIndex(grid.model()->index(0, 0));
         grid.edit(grid.model()->index(0, 0));
         auto* ed = grid.findChild<QLineEdit*>();
         if (!ed)
             return QStringLiteral("no editor");
         ed->selectAll();
         typeText(ed, text);
         QTest::keyClick(ed, Qt::Key_Return);
         QCoreApplication::processEvents();
         auto* still = grid.findChild<QLineEdit*>();
         return still && still->isVisible() ? still->text() : QStringLiteral("editor closed");
     }},
};

const char* const kImpossible[] = {"2026-02-30", "2026-04-31", "2026-13-45", "2025-02-29", "2026-00-10", "2026-06-00",
                                   // a date typed into the middle of another
                                   "2026-12026-11-071-05"};

TEST(ImpossibleDates, AreRefusedAndKeptAsTypedByEveryKindOfDateEditor)
{
    for (const Kind& k : kKinds) {
        for (const char* typed : kImpossible) {
            SCOPED_TRACE(std::string(k.name) + " " + typed);
            zx::ScriptedMessages messages;
            DataSet ds;
            ds.addFieldDef("docdate", FieldType::Date);
            ds.createDataSet();
            ds.append();
            ds.fieldByName("docdate")->setAsString("2026-02-01");
            ds.post();
            const QString shown = k.type(ds, QString::fromLatin1(typed));
            EXPECT_EQ(shown, QString::fromLatin1(typed));
            EXPECT_EQ(messages.texts().join('|').toStdString(),
                      QStringLiteral("'%1' 不是有效的日期 (%2)，日期格式为 yyyy-mm-dd").arg(typed, QString::fromUtf8(kCaption)).toStdString());
            ds.checkBrowseMode();
            EXPECT_EQ(ds.fieldByName("docdate")->asString().left(10), "2026-02-01");
        }
    }
}

// A real date typed in any of the ways the header editors take is taken, as yyyy-mm-dd.
TEST(ImpossibleDates, ARealDateInTheFilterBoxIsTaken)
{
    zx::ScriptedMessages messages;
    for (const auto& [typed, date] : {std::pair{"2024-02-29", QDate(2024, 2, 29)}, {"2026-4-30", QDate(2026, 4, 30)}}) {
        zx::DateBox box;
        box.setCaption(kCaption);
        box.setText(QString::fromLatin1(typed));
        EXPECT_TRUE(box.checkDate()) << typed;
        EXPECT_EQ(box.date(), date);
        EXPECT_EQ(box.text(), date.toString("yyyy-MM-dd"));
    }
    EXPECT_EQ(messages.texts(), QStringList());
    // A query asks the box before it reads the date: an impossible one is refused again.
    zx::DateBox box;
    box.setCaption(kCaption);
    box.setText("2026-02-30");
    EXPECT_FALSE(box.checkDate());
    EXPECT_FALSE(box.date().isValid());
    EXPECT_EQ(box.text(), "2026-02-30");
    EXPECT_EQ(messages.texts().size(), 1);
}

} // namespace
