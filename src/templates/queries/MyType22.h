#pragma once
// The operation window (form type 22): a parameter panel whose "执行(F2)" runs the
// operation of the form id (75 opens an accounting period, 77 closes one, 1 runs its
// document steps), refreshes the window that opened it when the link asks, and then
// offers the document the operation produced, or says it is done and closes.
// Opened by a link with LinkMode 1 it runs at once inside Init and is never shown.
#include "templates/frame/TemplateFrame.h"

class Ttype22 : public TemplateFrame {
    Q_OBJECT
public:
    Ttype22();

    QToolButton* BT_Post = nullptr; // "执行(F2)"

    void Init() override;

    // The run: posts the parameter record, runs the form's steps, refreshes the origin
    // when asked, then offers the produced document ("是否打开生成的单据"; declined, the
    // window stays open) or shows "<formname> 执行完毕", and closes. A period open or
    // close that is refused (its message shown) ends the run there: no refresh, no
    // completion message, the window stays. A parameter the steps read that the record
    // does not have, or a database error, stops the run there with the error (thrown):
    // nothing after it runs and the window stays.
    void returnClick();
    void Action1Execute(int tag) override;

    // Tag of the run's action (F2).
    static constexpr int ActionRun = 2222;

protected:
    QString fieldQuery() const override;
    void addBuiltInActions() override;
    void client_hdtableAfterInsert() override;

    // The steps of form id 1. The program has no work for them: each leaves `result`
    // as it found it, so the run ends with the completion message. A step that produces
    // a document sets `result` to "formid;formtype;doccode".
    virtual void sp_generateaccperoid(const QString& user, const QString& year);
    virtual void copyimatdoc(const QString& user, const QString& doccode, QString& result);
    virtual void copyimatdoc_cancel(const QString& user, const QString& doccode, QString& result);
    virtual void copyimatdoc_clear(const QString& user, const QString& doccode, QString& result);
    virtual void copyfsubdoc(const QString& user, const QString& doccode, QString& result);
    virtual void copyfsubdoc_clear(const QString& user, const QString& doccode, QString& result);
    virtual void copyfsubdoc_cancel(const QString& user, const QString& doccode, QString& result);
    virtual void buildcashdoc(const QString& user, const QString& doccode, QString& result);
    virtual void buildPaYdoc(const QString& user, const QString& doccode, QString& result);

private:
    void steps();
    void applyPresets();
    // A parameter as text; a name the record lacks is the data layer's field error.
    QString parameter(const QString& name) const;
    // False when the period's state refused the operation (shown, nothing written).
    bool sp_openperiod(const QString& user, const QString& periodId);
    bool periodend(const QString& user, const QString& periodId);
    void refreshOriginForm();
    void openProducedDocument(const QString& result);
};
