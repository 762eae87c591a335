// The program's table of form types: which template class serves which `formtype`, and
// how the menus open it.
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

namespace {

template <class Window>
FormTemplate* make()
{
    return new Window;
}

// One row per form type: the class that serves it and how the two menus open it. The
// document types (5, 8, 16) open from their document lists, links and operations only.
struct FormTypeRow {
    int formType;
    FormCreator creator;
    FormTypeRule rule;
};

} // namespace

void registerProgramForms()
{
    constexpr unsigned Box = MenuIdBox, Both = MenuTree | MenuIdBox;
    const FormTypeRow rows[] = {
        // A lookup whose field names form type 0 opens the single-table list too.
        {0, make<Ttype01>, {}},
        {1, make<Ttype01>, {.openedBy = Both, .idBoxHidesReturn = true}},
        {2, make<Ttype02>, {.openedBy = Both, .shownBy = Both, .idBoxHidesReturn = true}},
        {3, make<Ttype03>, {.openedBy = Both, .shownBy = Both, .idBoxHidesReturn = true}},
        {5, make<Ttype05>, {}},
        // The query list and the summary open from the tree as well: a clerk who
        // double-clicks an entry gets its window, whichever menu it is in.
        {6, make<Ttype06>, {.openedBy = Both, .shownBy = Both}},
        {8, make<Ttype08>, {}},
        // The document list serves three list types; ListType says which documents it opens.
        {9, make<Ttype09>, {.openedBy = Both, .shownBy = Both, .documentList = true}},
        {15, make<Ttype09>, {.openedBy = Both, .shownBy = Both, .documentList = true}},
        {17, make<Ttype09>, {.openedBy = Both, .shownBy = Both, .documentList = true}},
        {10, make<Ttype10>, {.openedBy = Both, .shownBy = Box, .idBoxHidesReturn = true}},
        {16, make<Ttype16>, {}},
        {18, make<Ttype18>, {.openedBy = Both, .shownBy = Box, .idBoxHidesReturn = true}},
        {20, make<Ttype20>, {.openedBy = Both, .shownBy = Box}},
        {22, make<Ttype22>, {.openedBy = Both, .shownBy = Both}},
        {24, make<Ttype24>, {.openedBy = Both, .shownBy = Both, .formTypeBy = Box}},
        {30, make<Ttype30>, {.openedBy = Both, .shownBy = Box}},
        {38, make<Ttype38>, {.openedBy = Both, .shownBy = Both}},
    };
    for (const FormTypeRow& row : rows)
        registerForm(row.formType, row.creator, row.rule);
}

} // namespace zx
