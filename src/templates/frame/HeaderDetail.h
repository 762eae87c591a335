#pragma once
// The base of the header–detail templates (form types 10, 20 and 30): an in-memory header
// record at the top, never saved, whose datalink fields select the rows of the form's
// detail table; the rows are edited below and saved together. What the three share lives
// here: the header panel and the header check, the detail dataset with its defaults, the
// detail table's key and query panel, the header-checked grid and print menus, the links,
// the per-form rights and the record access filter.
#include "templates/frame/ListFrame.h"
#include "templates/frame/ParamPanel.h"

#include <QColor>

class HeaderDetailFrame : public ListFrame {
    Q_OBJECT
public:
    static constexpr int MetaFormThreshold = 9000;

    explicit HeaderDetailFrame(ParamPanel::Variant variant);

    ParamPanel* Panel3 = nullptr;
    // first, prior, next and last over the detail rows, beside the record counter
    QWidget* DBNavigator1 = nullptr;
    // The detail rows the user edits (the detail table's query and its records).
    zx::DataSet* client_dttable = nullptr;

    QColor FooterColor;
    QColor KeyInputColor;
    QColor ReadOnlyColor;

    // " and <field>='<value>'" for every link field the header holds, values quoted.
    QString linkConditions() const;
    // The list's record with the detail rows as the second of two tables.
    zx::svc::Caller caller() const;
    // A detail field's lookup as Enter runs it: the row posted, the fields that depend on
    // it cleared, then the lookup; a code typed into a detail cell is looked up so.
    void lookUpCell(const QString& field) override;
    int gridHeadFlag() const override { return 1; }

public slots:
    void FrosenClick() override;
    void GridshowchangeClick() override;
    void GridcontrolClick() override;
    void printdesignClick() override;
    void PrintMenuItemsClick(QAction* item) override;
    void PopupMenuItemsClick(QAction* item) override;
    // 9803 deletes, 9802 opens the meta form; then a link of that sortid runs, if any.
    void Action1Execute(int tag) override;
    // "打印" itself shows the diagnostics window; its arrow drops the print menu.
    void BT_printClick();
    // The list's save (saveRows) of the detail rows.
    void BT_saveClick() override;

protected:
    static const QString AddRefused;   // "主表录入数据不完整,不能增加"
    static const QString SaveRefused;  // "主表录入数据不完整,不能保存"
    static const QString QueryRefused; // "主表录入数据不完整,不能查询"

    // Init's first part: window, data slots and colours; false for a form the template refuses.
    bool initHeaderDetailWindow();
    QString fieldQuery() const override;
    void initTableKey() override;
    void initSavedQueries() override;
    void initKeyFields() override;
    // Without full rights: the reports the user's profiles grant.
    QString printMenuQuery() const override;

    // The per-form rights of the main window (no row for the form: no right), or every
    // right with full rights; then a query-only form takes them away again.
    void applyFormRights();
    // Appends the user's record access filter to BaseSQL: each controlled field admits
    // only rows beginning with each of the user's values; an entry without values, none.
    void appendAccessFilter();
    // The header panel's build, begun for this form's definitions.
    void beginHeaderPanel();
    // The header record after the panel's build: appended, then the link fields watched.
    void openHeaderRecord();
    // The grid's print button gets its own click (the diagnostics window).
    void usePrintButtonClick();

    // false (after showing `message`) when a link field of the header is empty.
    bool headerChecked(const QString& message);
    // The list's save stores the detail rows (head flag 1), once the header's link fields
    // are filled (else "主表录入数据不完整,不能保存"); the header is never stored.
    SaveRules saveRules() const override;
    bool saveAllowed() override;

    // Header defaults: "@date", "@datetime", "@user", else the text, unless it names a
    // header field.
    void client_hdtableAfterInsert() override;
    // Detail defaults: a new id, then "@day", "@user", a header field's text, else the text.
    virtual void client_dttableAfterInsert();
    // The new detail row's id ("" leaves the rowid alone).
    virtual QString newDetailRowId();
    virtual void dtTableAfterScroll();
    // The detail rows the link actions pass to the link service.
    virtual zx::DataSet* actionDetail() const { return nullptr; }

    // (fieldid, further columns) of the definitions of one side, without moving their cursor.
    QList<QStringList> definitions(bool detail, const QStringList& columns) const;

    void closeEvent(QCloseEvent* event) override;

private:
    ParamPanel::Variant m_variant;
};
