#pragma once
// What the two-table, three-table and single-table document windows share: the header
// rows (the list's documents or the one asked for), the form rights, the profile-limited
// link and print menus of the forms that have them, the key actions, printing, "新单",
// "向前"/"向后", the new line's defaults and the lifecycle buttons. What differs between
// the three is read from one table (Traits).
#include "platform/db/FormFields.h"
#include "templates/frame/DocLifecycle.h"
#include "templates/frame/TemplateFrame.h"

class DocumentFrame : public TemplateFrame {
    Q_OBJECT
public:
    struct Traits {
        TemplateKind kind;
        int listType = 0;             // the document list "清单" opens
        bool namedColumns = false;    // the field definitions come with fieldname2 and gridlength2
        zx::FieldOrder fieldOrder = zx::FieldOrder::Statisid; // the field definitions' order
        bool listRows = false;        // opened from a list, the window holds the list's documents
        bool profileMenus = false;    // the link and print menus are limited to the user's profiles
        bool printDialog = false;     // a report entry prints through the print dialog (else the default printer)
        bool printDetail = false;     // the report also reads the detail rows
        bool printShownOnly = false;  // the report's header is the document shown, not every header row held
        QStringList newDocButtons{};  // the buttons "新单" gives back from the rights
    };
    static const Traits& docTraits(TemplateKind kind);
    const Traits& docTraits() const { return docTraits(kind()); }

    explicit DocumentFrame(TemplateKind kind, const FormSetup& setupForm = {});

    // From the window's form: "向前" and "向后" (none on the single-table document).
    QToolButton* bt_PREDOC = nullptr;
    QToolButton* bt_NEXTDOC = nullptr;

    // The user's rights on the form: full rights allow everything; otherwise the form's
    // row of the main window's form rights, none without a row.
    struct FormRights {
        bool add = false, del = false, modify = false, save = false, addDoc = false, delDoc = false, post = false;
    };
    FormRights formRights() const;

    // The commands the document windows have.
    void BT_adddocClick();
    void bt_PREDOCClick() { stepDocument(-1); }
    void bt_NEXTDOCClick() { stepDocument(+1); }
    void BT_saveClick() override;
    void BT_cancelClick() override;
    void BT_postdataClick();
    void BT_deldocClick();
    void BT_findClick() override;
    void PrintMenuItemsClick(QAction* item) override;
    void Action1Execute(int tag) override;

protected:
    // A new document opens with the keyboard in its first header editor that takes input.
    void showEvent(QShowEvent* event) override;
    QString fieldQuery() const override;
    QString linkQuery() const override;
    QString printMenuQuery() const override;
    void addBuiltInActions() override;
    void client_hdtableAfterInsert() override;
    // A new line's defaults: its key, the next docitem and the initial values of the detail
    // definitions ("@date", "@datetime", "@user"; a header column's name copies its value).
    void client_dttableAfterInsert();
    // The line counter and, on the three-table document, the current line's sub-lines.
    void dtTableAfterScroll();
    // "向前" (-1) and "向后" (+1): the previous or next document of the list.
    virtual void stepDocument(int /*direction*/) {}

    // The header rows: the list's query as the list wrote it (where the table says the
    // window holds the list's documents), else the one document of DocCode. DocCode's row
    // becomes current; with an empty DocCode a new document is appended. A DocCode that
    // the rows do not hold (deleted since the list showed it) leaves the window without a
    // document.
    void openDocumentHeader();
    // The header rows of DocCode: of this form or of the form it shares its data with.
    void openHeaderByCode();
    // The form's active range rules, which confirming checks.
    void openRangeRules();
    // The detail grid's columns afresh: one for every detail definition, in its order.
    void buildDetailColumns();
    // "<formid>_<formname> <DocCode>".
    void initDocumentCaption();
    // Leaves the document shown: its edits that were not saved go (a new one with them).
    void leaveDocument();
    // The document commands on this window (not QWidget::actions, which it would hide).
    doc::DocumentActions documentActions();

    zx::DataSet* data_check = nullptr; // the form's active range rules (types 5 and 8)

private:
    bool m_shownOnce = false;
};
