#pragma once
// What the three-table and the single-table document windows share: the user's form
// rights, the header rows (the list's documents or the one asked for), the profile-
// limited link and print menus, the key actions, printing, "新单" and the lifecycle
// buttons. What differs between the two is read from one table (Traits).
#include "templates/documents/DocLifecycle.h"
#include "templates/documents/TemplateFrame.h"

class DocumentFrame : public TemplateFrame {
    Q_OBJECT
public:
    struct Traits {
        Kind kind;
        int listType;          // the document list "清单" opens
        QString orderBy;       // the field definitions' order
        bool printDialog;      // a report entry prints through the print dialog (else the default printer)
        bool printDetail;      // the report also reads the detail rows
        QStringList newDocButtons; // the buttons "新单" gives back from the rights
    };
    static const Traits& docTraits(Kind kind);
    const Traits& docTraits() const { return docTraits(kind()); }

    explicit DocumentFrame(Kind kind, const FormSetup& setupForm = {});

    // The user's rights on the form: full rights allow everything; otherwise the form's
    // row of the main window's form rights, none without a row.
    struct FormRights {
        bool add = false, del = false, modify = false, save = false, addDoc = false, delDoc = false, post = false;
    };
    FormRights formRights() const;

    // The commands both windows have.
    void BT_adddocClick();
    void BT_saveClick() override;
    void BT_cancelClick() override;
    void BT_postdataClick();
    void BT_deldocClick();
    void BT_findClick() override;
    void PrintMenuItemsClick(QAction* item) override;
    void Action1Execute(int tag) override;

protected:
    QString fieldQuery() const override;
    QString linkQuery() const override { return profileLinkQuery(); }
    QString printMenuQuery() const override { return profilePrintMenuQuery(); }
    void addBuiltInActions() override;
    void client_hdtableAfterInsert() override;

    // The header rows: the list's query as the list wrote it, else the one document of
    // DocCode (of this form or the form it shares its data with). DocCode's row becomes
    // current; with an empty DocCode a new document is appended. A DocCode that the rows
    // do not hold (deleted since the list showed it) leaves the window without a document.
    void openDocumentHeader();
    // "<formid>_<formname> <DocCode>".
    void initDocumentCaption();
    // Leaves the document shown: its edits that were not saved go (a new one with them).
    void leaveDocument();
    doc::DocumentActions actions();

    zx::DataSet* data_check = nullptr; // the form's active range rules (type 8)
};
