#include "templates/documents/MyType16.h"

#include "platform/data/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include "shell/main.h"
#include "templates/frame/FieldPanel.h"

#include <QLabel>
#include <QToolButton>

Ttype16::Ttype16() : DocumentFrame(TemplateKind::Type16)
{
    setObjectName(QStringLiteral("Ttype16"));
}

Ttype16::~Ttype16() = default;

void Ttype16::Init()
{
    runInit([this] {
        // 1-2: bounds and the data slots (the header alone).
        initWindow();
        // 3: rights; 4: the form definition, the fields by row and column.
        initRights();
        initDefinitions();
        // 5: a query-only form saves nothing.
        if (gformInt(QStringLiteral("queryform")) == 1) {
            BT_cancel->hide();
            BT_save->hide();
            Editable = false;
        }
        recordRights();
        // 6-8: caption, links and the key actions, the report entries.
        initDocumentCaption();
        initLinks();
        initPrintMenu();
        // 9: the header rows, a new document for an empty code.
        openDocumentHeader();
        // 10: the panel of editors.
        Panel3->build();
        // 11-12: the status of the document and the creator line.
        applyOpeningStatus();
        showCreatorLine();
        // 13-15.
        Ready = true;
        addTaskButton(taskCaption());
        show();
    });
}

void Ttype16::initRights()
{
    const FormRights r = formRights();
    Editable = r.modify;
    BT_save->setVisible(r.save);
    BT_cancel->setVisible(r.save);
    BT_adddoc->setVisible(r.addDoc);
    BT_deldoc->setVisible(r.delDoc);
    BT_postdata->setVisible(r.post);
}
