#pragma once
// The parameter panel with detail grid (form type 10): an in-memory header record at the
// top, never saved, whose datalink fields select the rows of the form's detail table
// shown below; the rows are added, edited, deleted and saved in the grid.
#include "templates/lists/ListFrame.h"

#include <QColor>

class ParamPanel;

class Ttype10 : public ListFrame {
    Q_OBJECT
public:
    // The largest form id this template builds; forms above it are the system's own.
    static constexpr int MetaFormThreshold = 9000;
    static constexpr int WindowDesignWidth = 798;
    static constexpr int WindowDesignHeight = 570;

    Ttype10();

    ParamPanel* Panel3 = nullptr;
    // The detail rows the user edits (the detail table's query and its records).
    zx::DataSet* client_dttable = nullptr;

    QColor FooterColor;
    QColor KeyInputColor;
    QColor ReadOnlyColor;

    void Init() override;

    // The detail query: BaseSQL with one condition per datalink field. A value goes in
    // bare only for an "int" detail column, and then only when it is a number.
    QString detailQuery() const;

public slots:
    void BT_ADDClick() override;
    void BT_DelClick() override;
    // Writes the pending detail changes. Rows the database rejects are reported
    // ("更新失败" with the reason) and stay pending; the others are written.
    void BT_saveClick() override;
    void BT_cancelClick() override;
    void BT_findClick() override;
    void BT_printClick();
    void BT_returnClick() override;
    void dbg1EditButtonClick() override;
    void dbg1KeyDown() override;
    void FrosenClick() override;
    void GridshowchangeClick() override;
    void GridcontrolClick() override;
    void printdesignClick() override;
    void PrintMenuItemsClick(QAction* item) override;
    void PopupMenuItemsClick(QAction* item) override;
    void Action1Execute(int tag) override;
    void dtTableAfterScroll();

protected:
    void initButtonRights() override;
    QString fieldQuery() const override;
    void initTableKey() override;
    void addBuiltInActions() override;
    void initSavedQueries() override;
    bool initgrid() override;
    void initKeyFields() override;

    // Header defaults, once, when Init appends the header record.
    void client_hdtableAfterInsert() override;
    // A datalink value changed: the detail rows follow the header.
    void client_HDChange(zx::Field& field) override;
    void client_dttableAfterInsert();
    void client_DTChange(zx::Field& field);

    void closeEvent(QCloseEvent* event) override;

private:
    // The datalink check: false (after showing the message) when a datalink value is empty.
    bool headerChecked(const QString& message);
    // The detail change handlers, once the detail rows are open.
    void attachDetailHandlers();
    void reloadDetail();

    bool m_detailHandlers = false;
};
