/*
 * Sets up the single-table list and carries out its toolbar commands on client_hdtable. Init runs
 * its setup steps in a fixed order and stops early in two places: a form id above
 * MetaFormThreshold closes the window before anything is built, and a false initOpenAndReturn
 * skips the saved-query, column, handler, key-field and show steps. Add and delete act only while
 * their buttons are shown, and save refreshes the list only when saveRows succeeds.
 */
#include "templates/lists/mytype1.h"

#include "platform/data/DataSet.h"
#include "platform/data/Format.h"

#include <QToolButton>

Ttype01::Ttype01()
{
    setObjectName(QStringLiteral("Ttype01"));
}

void Ttype01::Init()
{
    // The test is strict, so form 9000 is still built and 9001 closes.
    if (FormId > MetaFormThreshold) {
        close();
        return;
    }
    FooterColor = zx::fmt::bgrColor(0xC8D0D4);
    KeyInputColor = zx::fmt::bgrColor(0xF0FFFF);
    ReadOnlyColor = zx::fmt::bgrColor(0xE7E7E7);

    initWindow();
    initDefinitions();
    initCaption();
    initButtonRights();
    initOpenerLists();
    client_hdtable->setIndexFieldNames(gformText(QStringLiteral("index1")));
    initLinks();
    initPrintMenu();
    initTableKey();
    initBaseQuery();
    if (!initOpenAndReturn())
        return;
    initSavedQueries();
    initColumns();
    initChangeHandlers();
    initKeyFields();
    initShow();
}

void Ttype01::initButtonRights()
{
    showEditButtons();
    applyShowFlags();
    applyQueryForm();
    applyGridOperations();
}

QString Ttype01::taskCaption() const
{
    // Seven Chinese characters: the first 14 bytes of the name in GBK.
    return zx::fmt::gbkTruncate(gformText(QStringLiteral("formname")), 14);
}

void Ttype01::BT_ADDClick()
{
    if (shown(BT_ADD) && client_hdtable)
        client_hdtable->append();
}

void Ttype01::BT_DelClick()
{
    if (shown(BT_Del) && client_hdtable && client_hdtable->rowCount() > 0)
        client_hdtable->deleteRecord();
}

void Ttype01::BT_cancelClick()
{
    if (client_hdtable)
        client_hdtable->discardPending();
}

void Ttype01::BT_saveClick()
{
    if (saveRows())
        refreshAfterSave();
}
