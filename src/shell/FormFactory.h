#pragma once
// Which template window serves which form type, and the one protocol by which every
// opener (menu tree, menu-id box, shortcut buttons, lookups, links, the document list,
// the operation form, the report dialog) opens a form: create a new window with no
// owner, write the opener's fields, call Init(), show it where the opener does so.
#include "platform/widgets/FormTemplate.h"

#include <functional>

namespace zx {

using FormCreator = std::function<FormTemplate*()>;

// The two menus that open a form by its menu entry: the menu tree's double-click and the
// menu-id box's Enter.
enum MenuOpener : unsigned { MenuTree = 1, MenuIdBox = 2 };

// How the menus treat a form type; the program's table of form types (src/app) gives a
// row for every type beside the class that serves it.
struct FormTypeRule {
    unsigned openedBy = 0;       // the MenuOpener flags of the menus that may open it
    unsigned shownBy = 0;        // the menus that show it after Init (the others leave it to Init)
    bool idBoxHidesReturn = false; // opened from the menu-id box, "返回" is hidden
    bool documentList = false;   // the menu's form type is the list's ListType (which documents
                                 // it opens), not its FormType
    unsigned formTypeBy = MenuTree | MenuIdBox; // the menus that write FormType (else the class's stands)
};

// Puts `creator` in place for `formType` and returns the creator it replaces (empty
// when none served the type). The program fills the table at start-up (src/app).
FormCreator registerForm(int formType, FormCreator creator);
// The same with the type's rule for the menus; a type registered without one opens from
// no menu.
void registerForm(int formType, FormCreator creator, const FormTypeRule& rule);
// The menus' rule of a form type, null where none was registered.
const FormTypeRule* formTypeRule(int formType);

// A new, parentless window of the template that serves `formType`, or nullptr when no
// template serves it.
FormTemplate* createForm(int formType);

// Opens a form of `formType`: creates its window, lets `write` set the opener's fields
// (before Init, as every template expects), runs Init() and, when `showAfterInit`,
// shows the window unless it closed itself inside Init (such a window is never shown
// and is freed by the event loop). Returns the window, or nullptr when no template
// serves the type. An error thrown by Init reaches the caller; a window that was not
// shown by then is freed.
FormTemplate* openForm(int formType, const std::function<void(FormTemplate&)>& write, bool showAfterInit);

// Opens the form of a menu entry as its type's rule says for that menu: nothing where the
// rule keeps the type out of it; else FormId, the type as ListType or FormType, "返回"
// hidden where the rule says so, and the window shown after Init where the rule says so.
FormTemplate* openFromMenu(MenuOpener opener, int formId, int formType);

} // namespace zx
