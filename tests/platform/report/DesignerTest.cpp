#include "platform/report/Designer.h"
#include "platform/report/PreRenderer.h"
#include "platform/report/expression/ExpressionItem.h"
#include "platform/report/field/FieldItem.h"
#include "platform/report/label/LabelItem.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace zx::report;

namespace {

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

} // namespace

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
    QTest::keyClicks(text, QStringLiteral("No.1"));
    EXPECT_EQ(static_cast<LabelItem*>(label)->text, QStringLiteral("收费No.1"));

    // A field on the detail band, pipeline and field chosen from the lists.
    auto* field = static_cast<FieldItem*>(d.addItem(QStringLiteral("field"), BandType::Detail));
    EXPECT_EQ(field->pipeline, QStringLiteral("DTtable"));
    auto* fieldList = qobject_cast<QComboBox*>(d.editor(QStringLiteral("field")));
    EXPECT_EQ(fieldList->count(), 2);
    fieldList->setCurrentIndex(fieldList->findText(QStringLiteral("qty")));
    EXPECT_EQ(field->field, QStringLiteral("qty"));
    qobject_cast<QLineEdit*>(d.editor(QStringLiteral("format")))->setText(QStringLiteral("0.00"));
    emit qobject_cast<QLineEdit*>(d.editor(QStringLiteral("format")))->editingFinished();
    EXPECT_EQ(field->displayFormat, QStringLiteral("0.00"));

    // An expression on the summary; a broken one is shown and refused on save.
    auto* expr = static_cast<ExpressionItem*>(d.addItem(QStringLiteral("expression"), BandType::Summary));
    text->clear();
    QTest::keyClicks(text, QStringLiteral("'P' + PageCount + ("));
    QSignalSpy saved(&d, &Designer::saved);
    d.save();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(d.isSaved());
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(expr->expression, QStringLiteral("'P' + PageCount + "));
    text->setText(QStringLiteral("'共' + PageCount + '页'"));
    emit text->textEdited(text->text());

    // Moves and sizes stay inside the band; the detail band is made taller.
    d.setBandHeight(BandType::Detail, 8);
    d.moveItem(field, QPointF(50, 1));
    EXPECT_EQ(field->geometry.topLeft(), QPointF(50, 1));
    d.moveItem(field, QPointF(500, 40));
    EXPECT_DOUBLE_EQ(field->geometry.right(), d.report().page.contentWidth());
    EXPECT_DOUBLE_EQ(field->geometry.bottom(), 8);
    d.resizeItem(field, QSizeF(30, 5));
    EXPECT_EQ(field->geometry.size(), QSizeF(30, 5));

    // A throw-away box is added and deleted.
    d.addItem(QStringLiteral("box"), BandType::Summary);
    d.deleteSelected();
    EXPECT_EQ(d.report().band(BandType::Summary)->itemCount(), 1);

    d.save();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(d.isSaved());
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
    const QPoint to = view->mapFromScene(centre + QPointF(20 * Designer::kScale, 4 * Designer::kScale));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(5, 2));
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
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
    answer(QMessageBox::Cancel);
    d.reject();
    EXPECT_TRUE(d.isVisible()) << "cancel keeps the work open";
    answer(QMessageBox::Yes);
    d.reject();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(asked, QStringList({QStringLiteral("报表已修改,是否保存?"), QStringLiteral("报表已修改,是否保存?")}));

    d.show();
    d.addItem(QStringLiteral("box"), BandType::Title);
    answer(QMessageBox::No);
    d.reject();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(saves, 1) << "no: the change is dropped";
}
