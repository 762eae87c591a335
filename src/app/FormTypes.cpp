// The program's table of form types: which template class serves which `formtype`.
#include "app/FormTypes.h"

#include "shell/FormFactory.h"
#include "templates/documents/MyType05.h"
#include "templates/documents/MyType08.h"
#include "templates/documents/MyType16.h"
#include "templates/documents/mytype09.h"
#include "templates/lists/mytype1.h"
#include "templates/lists/MyType10.h"
#include "templates/lists/MyType20.h"
#include "templates/lists/MyType30.h"
#include "templates/lists/mytype02.h"
#include "templates/lists/mytype03.h"
#include "templates/queries/MyType18.h"
#include "templates/queries/MyType22.h"
#include "templates/queries/mytype06.h"
#include "templates/queries/mytype24.h"
#include "templates/queries/mytype38.h"

namespace zx {

void registerProgramForms()
{
    // A lookup whose field names form type 0 opens the single-table list too.
    registerForm(0, []() -> FormTemplate* { return new Ttype01; });
    registerForm(1, []() -> FormTemplate* { return new Ttype01; });
    registerForm(2, [] { return new Ttype02; });
    registerForm(3, [] { return new Ttype03; });
    registerForm(5, [] { return new Ttype05; });
    registerForm(6, [] { return new Ttype06; });
    registerForm(8, [] { return new Ttype08; });
    // The document list serves three list types; ListType says which documents it opens.
    registerForm(9, [] { return new Ttype09; });
    registerForm(15, [] { return new Ttype09; });
    registerForm(17, [] { return new Ttype09; });
    registerForm(10, [] { return new Ttype10; });
    registerForm(16, [] { return new Ttype16; });
    registerForm(18, [] { return new Ttype18; });
    registerForm(20, [] { return new Ttype20; });
    registerForm(22, [] { return new Ttype22; });
    registerForm(24, [] { return new Ttype24; });
    registerForm(30, [] { return new Ttype30; });
    registerForm(38, [] { return new Ttype38; });
}

} // namespace zx
