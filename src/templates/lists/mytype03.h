#pragma once
// The category-filtered list (form type 3): the rows of one table beside the category
// tree of another form. A double-click on a category lists that category's rows (or
// those of its whole subtree); "未分配" lists the rows without a known category and
// "所有" every row. A new row takes the chosen category.
#include "templates/frame/ListFrame.h"
#include "templates/lists/CategoryTree.h"

class QTreeWidgetItem;

class Ttype03 : public ListFrame, public zx::category::Pane {
    Q_OBJECT
public:
    static constexpr int TreeWidth = 201;

    Ttype03();

    // --- Components (the category pane's are the Pane's)
    QWidget* Panel3 = nullptr; // the grid and the query panel

    void Init() override;

    // Builds the category tree (run when the window is shown).
    void FormShow();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent);
    QTreeWidgetItem* SearchNode(const QString& path) const;

public slots:
    void TreeView1Change();
    void TreeView1DblClick();
    void RB_leftClick();
    void RB_allClick();
    void BT_ADDClick() override;
    void BT_DelClick() override;
    // The list's save (saveRows): every pending change in one transaction; rows the
    // database rejects are reported ("更新失败") and every change stays pending.
    void BT_saveClick() override;
    // Undoes only the edit in progress; rows already posted stay pending.
    void BT_cancelClick() override;
    void Action1Execute(int tag) override;
    void PopupMenuItemsClick(QAction* item) override;

protected:
    // Enter's lookup clears the fields that depend on the code first.
    void lookUpCell(const QString& field) override;
    void initButtonRights() override;
    void addBuiltInActions() override;
    void initBaseQuery() override;
    void initKeyFields() override;
    void initShow() override;
    void client_hdtableAfterInsert() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildCategoryUi();
    void initCategorySettings();
    // Re-reads the list with `sql`, dropping unsaved changes.
    void reopenWith(const QString& sql);
};
