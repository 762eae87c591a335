#pragma once
// The editor a field definition's ControlType asks for on a header or parameter panel.
// 0, 4 and any other code ask for none: the field shows at most its caption.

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

} // namespace zx::tpl
