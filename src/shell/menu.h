#pragma once
// The menu window: the rows of `_sysmenu` as a tree; a double-click opens an entry.
#include "shell/MenuRows.h"

#include <QPointer>
#include <QWidget>

class QTreeWidgetItem;

namespace zx {
class PathTree;
}
namespace Ui {
class TMENUFORM;
}

class TMENUFORM : public QWidget {
    Q_OBJECT
public:
    explicit TMENUFORM(QWidget* parent = nullptr);
    ~TMENUFORM() override;

    zx::PathTree* TreeView1;

    // `sysmenu`: every row of `_sysmenu`, active or not, as the last showing read them.
    QList<zx::MenuRow> sysmenu;
    // The current row of `sysmenu` (-1: none).
    int currentRow() const { return m_current; }

    // Rebuilds the tree from `_sysmenu`; runs each time the window goes from hidden to shown.
    void FormShow();
    // Adds a node for `row` as the last child of `parent` (a top node without one).
    QTreeWidgetItem* AddNode(zx::PathTree* tree, QTreeWidgetItem* parent, const zx::MenuRow& row);
    QTreeWidgetItem* SearchNode(zx::PathTree* tree, const QString& path) const;
    // The menu's opener: a new window of the template of `formType`.
    void OpenForm(int formId, int formType);

public slots:
    void TreeView1Change(QTreeWidgetItem* node);
    void TreeView1DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TMENUFORM* ui;
    int m_current = -1;
};

extern QPointer<TMENUFORM> MENUFORM;
