#pragma once
// Which template window serves which form type, and the one protocol by which every
// opener (menu tree, menu-id box, shortcut buttons, lookups, links, the document list,
// the operation form, the report dialog) opens a form: create a new window with no
// owner, write the opener's fields, call Init(), show it where the opener does so.
#include "platform/widgets/FormTemplate.h"

#include <functional>

namespace zx {

using FormCreator = std::function<FormTemplate*()>;

// Puts `creator` in place for `formType` and returns the creator it replaces (empty
// when none served the type). The program fills the table at start-up (src/app).
FormCreator registerForm(int formType, FormCreator creator);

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

} // namespace zx
