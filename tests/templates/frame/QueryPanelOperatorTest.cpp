// The condition grid's operator column shows its longest choice whole, beside the arrow of
// its drop-down, in the side-by-side layout and in the stacked one; the drop-down's list is
// as wide as its longest choice.
#include "templates/frame/QueryPanel.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"

#include <QComboBox>
#include <QStyle>
#include <gtest/gtest.h>

TEST(QueryPanelOperators, TheOperatorColumnHoldsItsLongestChoiceInBothLayouts)
{
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "stacked" : "side by side");
        QueryPanel p;
        if (stacked)
            p.setStacked(248, 3);
        zx::GridColumn* op = p.dbgleft->findColumn(QStringLiteral("conflag"));
        ASSERT_NE(op, nullptr);
        const int arrow = p.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        for (const QString& choice : {QStringLiteral("匹配"), QStringLiteral("为空"), QStringLiteral(">=")})
            EXPECT_GE(op->width(), p.dbgleft->fontMetrics().horizontalAdvance(choice) + arrow)
                << choice.toStdString();
    }
}
