#pragma once
// The category master–detail (form type 30): an in-memory header record at the top whose
// link fields, with a category chosen in another form's tree on the left, select the rows
// of the form's detail table shown in the grid. Rows are loaded only on request (a
// double-click on a category, "未分配", "所有" or the query panel), in one of four modes:
// the chosen category, it and every category below it, no known category, or all rows.
// New rows take a row id, their defaults and the chosen category; a changed amount
// recomputes the formula fields and the footer; "保存" writes every pending change.
#include "templates/frame/HeaderDetail.h"
#include "templates/lists/CategoryTree.h"

class Ttype30 : public HeaderDetailFrame, public zx::category::Pane {
    Q_OBJECT
public:
    static constexpr int TreeWidth = 224;

    Ttype30();

    // --- Components (the category pane's are the Pane's)
    QWidget* Panel4 = nullptr;          // the grid and the query panel

    void Init() override;

    // Builds the category tree from the rows read at Init (each time the window shows).
    void FormShow();

public slots:
    void TreeView1Change();
    void TreeView1DblClick();
    void RB_leftClick();
    void RB_allClick();
    void BT_ADDClick() override;
    void BT_DelClick() override;
    // Undoes only the edit in progress; rows already posted stay pending.
    void BT_cancelClick() override;
    void BT_findClick() override;
    void BT_returnClick() override;
    void dbg1EditButtonClick() override;
    // Enter in the grid opens no lookup.
    void dbg1KeyDown() override {}

protected:
    void initButtonRights() override;
    QString linkQuery() const override;
    void addBuiltInActions() override;

    // The header takes no defaults: the record is made before the window is ready.
    void client_hdtableAfterInsert() override;
    // A link field changed: the grid empties until the next load.
    void client_HDChange(zx::Field& field) override;
    QString newDetailRowId() override;
    void client_dttableAfterInsert() override;
    void client_DTChange(zx::Field& field);
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCategoryUi();
    // Loads the detail rows by `sql`, dropping pending changes.
    void load(const QString& sql, bool toFirst);
    // BaseSQL with the header's link values.
    QString headerQuery() const;
};
