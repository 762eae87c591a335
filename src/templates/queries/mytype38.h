#pragma once
// The summary window (form type 38): a parameter panel, the form's summary definitions
// and the condition editor; "打开" has the database group or cross-tabulate the rows of
// the form's table-valued function for the chosen definition and shows the figures; the
// reports of its print menu print the parameters and those figures. Opened only by the
// menu-id box; nothing reads anything back from it.
#include "templates/queries/FunctionReportFrame.h"

#include "templates/queries/SummaryQuery.h"

class QToolButton;

class Ttype38 : public FunctionReportFrame {
    Q_OBJECT
public:
    Ttype38();

    QFrame* Panel5 = nullptr;           // above the condition editor
    zx::DataGrid* dbgformat = nullptr;  // the summary definitions; its current row is run

    zx::DataSet* data_procpara = nullptr;     // the function's parameters, declaration order
    zx::DataSet* data_reportlist = nullptr;   // _sysStatis of the form, by StatisName
    zx::DataSet* data_reportdetail = nullptr; // _sysStatisdetail of the form, by Sequence
    zx::DataSet* data_groupvalue = nullptr;   // distinct values of the cross field, for a cross tab
                                              // not made in one pass

    QString FunctionName;
    QString AccessFilter;

    void Init() override;

    // "打开": builds the statement of the current definition and shows its result. A run
    // that cannot build its statement (an argument or condition refused, a definition
    // without columns) says why in a plain box and sends nothing; the grid stays reset.
    void BT_openClick();
    // "查询": shows the condition view, or hides it over the result.
    void BT_findClick() override;
    // A report named as one of the definitions prints that definition's result: the
    // definition becomes the current one and runs first, with the parameters and
    // conditions as they are; a refused run prints nothing. Any other report prints the
    // grid as it is.
    void PrintMenuItemsClick(QAction* item) override;

    // What the current definition, parameters and conditions make of a run: the call,
    // the filters and the output columns (the cross values are read separately).
    zx::query::SummaryRun currentRun();

    // What shaped the result shown, in words, as its prints say it: each parameter given
    // ("收费日期：2026-12-15"; a flag captioned "…(1/0)" as 是 or 否), then the conditions;
    // taken when the result was made, so a print says what made the rows it prints.
    QString printedConditions() const override { return m_printedConditions; }

protected:
    QString fieldQuery() const override;
    QString linkQuery() const override;
    void openClicked() override { BT_openClick(); }

private:
    void steps();
    void resetGrid();
    // The parameters' captions by lower-case field id.
    QHash<QString, QString> parameterCaptions() const;
    void showResult(const zx::query::SummaryStatement& statement);
    // The statement of a cross-tab run from one pass over the function's rows; empty
    // (sql) when the run cannot be made so or is no cross tab.
    zx::query::SummaryStatement crossTabInOnePass(const zx::query::SummaryRun& run);
    // The most rows of that pass written into the cross tab's statement.
    static constexpr int kMostCrossParts = 100000;
    // The parameters and conditions of the run now made, in words.
    QString runWords(const zx::query::SummaryRun& run) const;

    QString m_printedConditions;
};
