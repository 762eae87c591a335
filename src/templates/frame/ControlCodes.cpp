/*
 * Maps a field's ControlType code to a new data-aware editor widget named after the field.
 */
#include "templates/frame/ControlCodes.h"

#include "platform/widgets/DataEditors.h"
#include "shell/GridColumns.h"

namespace zx::tpl {

QWidget* newPanelEditor(int controlType, QWidget* parent, zx::Connection& conn, const QString& ft,
                        const QString& fieldId)
{
    QWidget* w = nullptr;
    switch (controlType) {
    case ctEdit:
        w = new zx::DbEdit(parent);
        break;
    case ctDictCombo: {
        auto* c = new zx::DbComboBox(parent);
        // The combo box's items are the dictionary named by ft, read over the given connection.
        c->setItems(zx::svc::dictionary(conn, ft));
        w = c;
        break;
    }
    case ctLookup:
    case ctTextPopup: {
        auto* c = new zx::DbComboBox(parent);
        c->setButtonStyle(zx::DbComboBox::ButtonStyle::Ellipsis);
        w = c;
        break;
    }
    case ctDate:
        w = new zx::DbDateEdit(parent);
        break;
    case ctCheck: {
        auto* b = new zx::DbCheckBox(parent);
        b->setValues(QStringLiteral("1"), QStringLiteral("0"));
        w = b;
        break;
    }
    default:
        // Codes without an editor return null before any naming, so callers must check for null.
        return nullptr;
    }
    w->setObjectName(fieldId);
    return w;
}

} // namespace zx::tpl
