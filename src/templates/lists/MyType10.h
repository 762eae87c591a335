#pragma once
// The parameter panel with detail grid (form type 10): an in-memory header record at the
// top, never saved, whose datalink fields select the rows of the form's detail table
// shown below; the rows are added, edited, deleted and saved in the grid.
#include "templates/frame/HeaderDetail.h"

class Ttype10 : public HeaderDetailFrame {
    Q_OBJECT
public:
    static constexpr int WindowDesignWidth = 798;
    static constexpr int WindowDesignHeight = 570;

    Ttype10();

    void Init() override;

    // The detail query: BaseSQL with one condition per datalink field. A value goes in
    // bare only for an "int" detail column, and then only when it is a number.
    QString detailQuery() const;

public slots:
    void BT_ADDClick() override;
    void BT_DelClick() override;
    void BT_cancelClick() override;
    void BT_findClick() override;
    void BT_returnClick() override;
    void dbg1EditButtonClick() override;

protected:
    // Enter in the grid: an empty detail gets a row with its defaults first.
    void lookUpCell(const QString& field) override;
    void initButtonRights() override;
    void addBuiltInActions() override;
    bool initgrid() override;
    // The list's save stores the detail rows the database takes; the rows it rejects are
    // reported ("更新失败" with the reason) and stay pending.
    SaveRules saveRules() const override;

    // A datalink value changed: the detail rows follow the header.
    void client_HDChange(zx::Field& field) override;
    void client_DTChange(zx::Field& field);
    void dtTableAfterScroll() override;
    zx::DataSet* actionDetail() const override { return client_dttable; }

private:
    // The detail change handlers, once the detail rows are open.
    void attachDetailHandlers();
    void reloadDetail();

    bool m_detailHandlers = false;
};
