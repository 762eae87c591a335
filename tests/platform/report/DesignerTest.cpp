/*
 * Drives the report designer dialog as a user would. Items are added to bands with addItem, which
 * also selects them. Their properties are set through editors the dialog exposes by row name, and
 * items are moved, resized and dragged with the mouse. save emits saved with the template as XML;
 * the tests read it back with Report::fromXml and prerender it against in-memory pipelines to
 * check the printed texts. Expressions naming unknown functions, pipelines or fields show a fault
 * and block saving, and closing with changes asks first.
 */
#include "platform/report/Designer.h"
#include "platform/report/PreRenderer.h"
#include "platform/report/expression/ExpressionItem.h"
#include "platform/report/field/FieldItem.h"
#include "platform/report/label/LabelItem.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zx::report;

namespace {

// Two in-memory pipelines: hdtable with one row of doccode and amount, and DTtable with two rows
// of item and qty, where qty is 2 and 5. Field lists and expression checks in the tests are judged
// against these names.
PipelineSet pipelines()
{
    PipelineSet set;
    set.add(std::make_shared<MemoryPipeline>(QStringLiteral("hdtable"),
                                             QStringList{QStringLiteral("doccode"), QStringLiteral("amount")},
                                             QList<QVariantList>{{QStringLiteral("SF9"), 88.0}}));
    set.add(std::make_shared<MemoryPipeline>(QStringLiteral("DTtable"),
                                             QStringList{QStringLiteral("item"), QStringLiteral("qty")},
                                             QList<QVariantList>{{QStringLiteral("水费"), 2}, {QStringLiteral("电费"), 5}}));
    return set;
}

// Sets a property editor as a user would.
void edit(QWidget* editor, const QVariant& value)
{
    // Qt's setText does not emit textEdited, so it is emitted here as typing would.
    // setCurrentIndex and setValue emit their own change signals.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(value.toString());
        emit line->textEdited(line->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(value.toInt());
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        spin->setValue(value.toDouble());
    }
}

// Reads an editor back in the form edit takes, so a value read here can be restored with edit.
// Other widgets give an invalid QVariant.
QVariant shown(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentIndex();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        return spin->value();
    return QVariant();
}

} // namespace

// Each kind shows its own rows of the property panel, starts with its own values, keeps
// what is edited there and shows it again when it is selected again.
TEST(ReportDesigner, EachItemKindHasItsOwnPropertyRows)
{
    const PipelineSet pipes = pipelines();
    Designer d(Report(), pipes);
    // The title band is given a height so that each kind can be added to it.
    d.setBandHeight(BandType::Title, 40);
    const QStringList place = {"x", "y", "w", "h"};
    const QStringList textStyle = {"font", "fontSize", "bold", "italic", "hAlign", "vAlign", "format", "wrap"};
    // Every row name the panel has. Each case checks all of them, so a row shown for the wrong
    // kind fails as well as a missing one.
    const QStringList every = place + textStyle +
        QStringList{"text", "functions", "pipeline", "field", "aggregate", "orientation", "pen", "loadImage"};
    // For example, the field case sets aggregate to index 2, and the stream then holds
    // aggregate="count". The image case has no editor to try, so it stops after the visibility
    // check.
    const struct {
        const char* kind;
        QStringList rows; // besides place, size and, for text kinds, the text style
        bool text;
        QSizeF size;           // of a new item
        const char* designText; // of a new item
        const char* editor;     // an edit of the kind's own ...
        QVariant value;
        const char* stored;     // ... and what the template stream then holds
    } cases[] = {
        {"label", {"text"}, true, {30, 5}, "标签", "text", "收费", ">收费</label>"},
        {"field", {"pipeline", "field", "aggregate"}, true, {40, 5}, "hdtable.doccode", "aggregate", 2,
         "field=\"doccode\" aggregate=\"count\""},
        {"expression", {"text", "functions"}, true, {60, 5}, "''", "text", "Page", ">Page</expression>"},
        {"line", {"orientation", "pen"}, false, {50, 1}, "", "orientation", 1, "orientation=\"vertical\""},
        {"box", {"pen"}, false, {40, 20}, "", "pen", 1.5, "pen=\"1.5\"/>"},
        {"image", {"loadImage"}, false, {30, 30}, "", nullptr, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ReportItem* item = d.addItem(QString::fromLatin1(c.kind), BandType::Title);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->geometry.size(), c.size);
        EXPECT_EQ(item->designText(), QString::fromUtf8(c.designText));
        // Place and size always show, then the kind's own rows, and the text style only for text
        // kinds.
        const QStringList rows = place + c.rows + (c.text ? textStyle : QStringList());
        for (const QString& name : every)
            EXPECT_EQ(d.editor(name)->isVisibleTo(&d), rows.contains(name)) << name.toStdString();
        if (!c.editor)
            continue;
        QWidget* editor = d.editor(QString::fromLatin1(c.editor));
        const QVariant before = shown(editor);
        edit(editor, c.value);
        // The edit reaches the model at once: the template XML holds it without any save.
        EXPECT_TRUE(QString::fromUtf8(d.report().toXml()).contains(QString::fromUtf8(c.stored)));
        d.selectItem(nullptr);
        for (const QString& name : every)
            EXPECT_FALSE(d.editor(name)->isVisibleTo(&d)) << "nothing selected: " << name.toStdString();
        // An edit made while nothing is selected must not reach the item. Selecting the item again
        // must still show the earlier edit, not this restore.
        edit(editor, before);
        d.selectItem(item);
        EXPECT_EQ(shown(editor).toString().toStdString(), c.value.toString().toStdString());
    }
}

TEST(ReportDesigner, BuildsATemplateThroughTheEditorsAndSavesIt)
{
    const PipelineSet pipes = pipelines();
    Designer d(Report(), pipes);
    d.show();
    // A new report starts with a detail band on "DTtable".
    ASSERT_NE(d.report().band(BandType::Detail), nullptr);
    EXPECT_EQ(d.report().band(BandType::Detail)->pipeline, QStringLiteral("DTtable"));

    // A label on the title, its text typed into the property panel.
    ReportItem* label = d.addItem(QStringLiteral("label"), BandType::Title, QRectF(5, 2, 40, 6));
    EXPECT_EQ(d.selectedItem(), label);
    auto* text = qobject_cast<QLineEdit*>(d.editor(QStringLiteral("text")));
    text->setText(QStringLiteral("收费"));
    emit text->textEdited(text->text()); // non-ASCII cannot be typed by QTest
    // keyClicks types after the text already there, so the label ends up holding both parts
    // joined.
    QTest::keyClicks(text, QStringLiteral("No.1"));
    EXPECT_EQ(static_cast<LabelItem*>(label)->text, QStringLiteral("收费No.1"));

    // A field on the detail band, pipeline and field chosen from the lists.
    auto* field = static_cast<FieldItem*>(d.addItem(QStringLiteral("field"), BandType::Detail));
    // A new field takes the detail band's pipeline, and its field list holds that pipeline's two
    // columns.
    EXPECT_EQ(field->pipeline, QStringLiteral("DTtable"));
    auto* fieldList = qobject_cast<QComboBox*>(d.editor(QStringLiteral("field")));
    EXPECT_EQ(fieldList->count(), 2);
    fieldList->setCurrentIndex(fieldList->findText(QStringLiteral("qty")));
    EXPECT_EQ(field->field, QStringLiteral("qty"));
    qobject_cast<QLineEdit*>(d.editor(QStringLiteral("format")))->setText(QStringLiteral("0.00"));
    // The format is taken on editingFinished, not on each change.
    emit qobject_cast<QLineEdit*>(d.editor(QStringLiteral("format")))->editingFinished();
    EXPECT_EQ(field->displayFormat, QStringLiteral("0.00"));

    // An expression on the summary; a broken one is shown and refused on save.
    auto* expr = static_cast<ExpressionItem*>(d.addItem(QStringLiteral("expression"), BandType::Summary));
    // The text editor now serves the new expression, which addItem selected. The open bracket
    // leaves the expression broken, so save emits nothing and the designer stays unsaved.
    text->clear();
    QTest::keyClicks(text, QStringLiteral("'P' + PageCount + ("));
    QSignalSpy saved(&d, &Designer::saved);
    d.save();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(d.isSaved());
    // Backspace removes the bracket. The expression keeps the text exactly as typed, trailing
    // space included.
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(expr->expression, QStringLiteral("'P' + PageCount + "));
    // A function the report language lacks would fail only when printing: it is named as
    // it is typed, and the template is not saved.
    auto* fault = qobject_cast<QLabel*>(d.editor(QStringLiteral("exprError")));
    text->setText(QStringLiteral("Sum(DTtable.totalmoney)"));
    emit text->textEdited(text->text());
    // exprError is a label among the editors. While it shows a fault, save returns false and saved
    // is not emitted.
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->text(), QStringLiteral("未知的函数: Sum"));
    EXPECT_FALSE(d.save());
    EXPECT_EQ(saved.count(), 0);
    // A valid expression again, so the final save can succeed. With one page it prints as 共1页.
    text->setText(QStringLiteral("'共' + PageCount + '页'"));
    emit text->textEdited(text->text());

    // Moves and sizes stay inside the band; the detail band is made taller.
    d.setBandHeight(BandType::Detail, 8);
    d.moveItem(field, QPointF(50, 1));
    EXPECT_EQ(field->geometry.topLeft(), QPointF(50, 1));
    // Moves are clamped into the band. Asked for (500, 40), the field stops with its right edge on
    // the page's content width and its bottom on the band height of 8.
    d.moveItem(field, QPointF(500, 40));
    EXPECT_DOUBLE_EQ(field->geometry.right(), d.report().page.contentWidth());
    EXPECT_DOUBLE_EQ(field->geometry.bottom(), 8);
    d.resizeItem(field, QSizeF(30, 5));
    EXPECT_EQ(field->geometry.size(), QSizeF(30, 5));

    // A throw-away box is added and deleted.
    d.addItem(QStringLiteral("box"), BandType::Summary);
    // The box is still selected from addItem, so this deletes it and leaves the summary with only
    // the expression.
    d.deleteSelected();
    EXPECT_EQ(d.report().band(BandType::Summary)->itemCount(), 1);

    d.save();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(d.isSaved());
    // saved carries the XML as its first argument. The template read back keeps the detail height
    // and prints the label, both qty values in the 0.00 format, and the page count text.
    const Report back = Report::fromXml(saved.at(0).at(0).toByteArray());
    EXPECT_EQ(back.band(BandType::Detail)->height, 8);
    const QStringList texts = prerender(back, pipes).pages[0].texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("收费No.1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("5.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("共1页")));
}

TEST(ReportDesigner, MouseDragMovesAnItemWithinItsBand)
{
    const PipelineSet pipes = pipelines();
    Report start;
    start.ensureBand(BandType::Title, 20);
    Designer d(start, pipes);
    d.resize(1200, 800);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ReportItem* label = d.addItem(QStringLiteral("label"), BandType::Title, QRectF(10, 5, 30, 6));
    QGraphicsView* view = d.view();
    EXPECT_LE(view->mapFromScene(d.scene()->sceneRect().topRight()).x(), view->viewport()->width())
        << "the page is zoomed so that a whole line of it shows";
    QGraphicsItem* face = d.faceOf(label);
    ASSERT_NE(face, nullptr);
    // The view zooms the page to its width: aim in scene units.
    const QPointF centre = face->sceneBoundingRect().center();
    const QPoint from = view->mapFromScene(centre);
    // The drag is 20 by 4 report units, turned into scene units with Designer::kScale. The label
    // starting at (10, 5) should end near (30, 9) with its size unchanged.
    const QPoint to = view->mapFromScene(centre + QPointF(20 * Designer::kScale, 4 * Designer::kScale));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(5, 2));
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    // The tolerance of 0.3 allows for rounding to whole pixels in the view.
    EXPECT_NEAR(label->geometry.x(), 30, 0.3);
    EXPECT_NEAR(label->geometry.y(), 9, 0.3);
    EXPECT_EQ(label->geometry.size(), QSizeF(30, 6));
}

TEST(ReportDesigner, ClosingWithUnsavedChangesAsksWhetherToSave)
{
    const PipelineSet pipes = pipelines();
    Designer d(Report::makeDefault(pipes), pipes);
    int saves = 0;
    QObject::connect(&d, &Designer::saved, [&] { ++saves; });
    QStringList asked;
    // Answers the designer's question as soon as it is shown.
    auto answer = [&](QMessageBox::StandardButton button) {
        // A zero-delay timer fires once the event loop runs, which happens inside the message box
        // opened by reject. The box is then the active modal widget.
        QTimer::singleShot(0, [&, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked << box->text();
            box->button(button)->click();
        });
    };

    d.show();
    d.reject();
    EXPECT_FALSE(d.isVisible()) << "nothing changed: it closes without a question";
    EXPECT_TRUE(asked.isEmpty());

    d.show();
    d.addItem(QStringLiteral("label"), BandType::Title);
    // Each answer is queued just before the reject that shows the box. Cancel keeps the dialog
    // open, Yes saves once and closes it, and No closes without saving.
    answer(QMessageBox::Cancel);
    d.reject();
    EXPECT_TRUE(d.isVisible()) << "cancel keeps the work open";
    answer(QMessageBox::Yes);
    d.reject();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(saves, 1);
    // Closing through a Yes answer ends the dialog as accepted, not rejected.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(asked, QStringList({QStringLiteral("报表已修改,是否保存?"), QStringLiteral("报表已修改,是否保存?")}));

    d.show();
    d.addItem(QStringLiteral("box"), BandType::Title);
    answer(QMessageBox::No);
    d.reject();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(saves, 1) << "no: the change is dropped";
}

// An expression naming a pipeline or a field the report lacks would print blank on every
// row: it is named as it is typed and the template is not saved, also one opened so.
TEST(ReportDesigner, AnExpressionNamingAnUnknownPipelineOrFieldIsRefused)
{
    const PipelineSet pipes = pipelines();
    // Names match regardless of case, so HDTABLE.Amount is taken. A misspelt pipeline is named
    // alone, while an unknown field is named with its pipeline.
    const struct {
        const char* expression;
        const char* fault; // empty: taken
    } cases[] = {
        {"hdtabel.amount * 2", "未知的数据管道: hdtabel"},
        {"hdtable.nosuch2 + 1", "未知的字段: hdtable.nosuch2"},
        {"-(1 + DTtable.qtyy) * 2", "未知的字段: DTtable.qtyy"},
        {"'第' + Page + nosuch.x", "未知的数据管道: nosuch"},
        {"HDTABLE.Amount * 2 + DTtable.qty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const QString fault = QString::fromUtf8(c.fault);
        {
            // First the expression is typed into a new item: the fault shows at once, and save
            // returns true and emits saved only when there is none.
            Designer d(Report(), pipes);
            QSignalSpy saved(&d, &Designer::saved);
            d.addItem(QStringLiteral("expression"), BandType::Summary);
            auto* text = qobject_cast<QLineEdit*>(d.editor(QStringLiteral("text")));
            text->setText(QString::fromUtf8(c.expression));
            emit text->textEdited(text->text());
            EXPECT_EQ(qobject_cast<QLabel*>(d.editor(QStringLiteral("exprError")))->text(), fault);
            EXPECT_EQ(d.save(), fault.isEmpty());
            EXPECT_EQ(saved.count(), fault.isEmpty() ? 1 : 0);
        }
        // Then the same expression is stored in a template and opened. Saving must refuse it and
        // select the faulty item with its fault shown, though nothing was selected before.
        Report stored;
        ReportItem* item = stored.ensureBand(BandType::Title, 10)
                               .addItem(std::make_unique<ExpressionItem>(QString::fromUtf8(c.expression)));
        stored.ensureBand(BandType::Summary, 10).addItem(std::make_unique<LabelItem>(QStringLiteral("合计")));
        // The template goes through toXml and fromXml, so the designer holds a copy of the item,
        // which is compared by content.
        Designer d(Report::fromXml(stored.toXml()), pipes);
        d.selectItem(nullptr);
        EXPECT_EQ(d.save(), fault.isEmpty());
        if (!fault.isEmpty()) {
            ASSERT_NE(d.selectedItem(), nullptr);
            EXPECT_EQ(d.selectedItem()->content(), item->content());
            EXPECT_EQ(qobject_cast<QLabel*>(d.editor(QStringLiteral("exprError")))->text(), fault);
        }
    }
}
