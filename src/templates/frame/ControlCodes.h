#pragma once
// The editor a field definition's ControlType asks for on a header or parameter panel.
// 0, 4 and any other code ask for none: the field shows at most its caption.
class QString;
class QWidget;

namespace zx {
class Connection;
}

namespace zx::tpl {

enum ControlCode : int { ctEdit = 1, ctDictCombo = 2, ctLookup = 3, ctDate = 5, ctCheck = 6, ctTextPopup = 7 };

constexpr bool hasEditor(int controlType)
{
    switch (controlType) {
    case ctEdit:
    case ctDictCombo:
    case ctLookup:
    case ctDate:
    case ctCheck:
    case ctTextPopup:
        return true;
    default:
        return false;
    }
}

// The data-aware editor `controlType` asks for, on `parent`, named `fieldId`: a line edit,
// a pick list of the `_sysdict` dictionary `ft`, a combo box with an ellipsis button for
// the lookups, a date editor, or a "1"/"0" check box; none for a code without an editor.
// The panels wire the events themselves.
QWidget* newPanelEditor(int controlType, QWidget* parent, zx::Connection& conn, const QString& ft,
                        const QString& fieldId);

} // namespace zx::tpl
