#pragma once
// The program's table of form types: which template class serves which `formtype`, and
// how the menus open it.

namespace zx {

// Puts every template of the program in the form factory. The start-up runs it once,
// before the first window opens; test programs that open forms run it too.
void registerProgramForms();

} // namespace zx
