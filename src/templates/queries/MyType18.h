#pragma once
// The function-report window (form type 18): a parameter panel whose "打开" runs the
// built-in report function of the form id and shows the rows it wrote in the grid.
// As a lookup or link target it presets its parameters, runs at once and, opened by
// the Enter key with exactly one row as the result, returns that row without showing.
#include "templates/queries/FunctionReportFrame.h"

namespace zx::query {
struct StockReportParams;
}

class Ttype18 : public FunctionReportFrame {
    Q_OBJECT
public:
    Ttype18();

    void Init() override;

    // "打开": posts the parameter record, runs the form's function and reads its result
    // into the grid (a form id without a function runs nothing and keeps the grid).
    // A refused parameter (a date that is not one) shows a plain message and keeps the
    // grid. True when a result was read.
    bool BT_openClick();
    void BT_returnClick() override;

    // The parameters the function of `formId` reads, by field name, from the parameter
    // record; a name the record does not have is a field error.
    zx::query::StockReportParams readParameters(int formId) const;

protected:
    // Closing the condition editor runs the form's function with the conditions as its
    // extra condition, where the function takes one (8009, 3002, 3003).
    void conditionsClosed() override;
    QString fieldQuery() const override;
    void openClicked() override;

private:
    // "打开"'s run with an extra condition behind "where 1=1 ".
    bool runFunction(const QString& extraCondition);
    void steps();
    void buildResultColumns();
    void applyPresets();
    QString parameterText(const QString& name) const;
};
