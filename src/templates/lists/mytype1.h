#pragma once
// The single-table list (form type 1): the rows of the form's table in an editable
// grid, added, deleted, edited and saved together in one transaction. It is also the
// default lookup picker of every other window.
#include "templates/frame/ListFrame.h"

#include <QColor>

class Ttype01 : public ListFrame {
    Q_OBJECT
public:
    // The largest form id this template builds; forms above it are the system's own.
    static constexpr int MetaFormThreshold = 9000;

    Ttype01();

    QColor FooterColor;
    QColor KeyInputColor;
    QColor ReadOnlyColor;

    void Init() override;

public slots:
    void BT_ADDClick() override;
    void BT_DelClick() override;
    // The list's save (saveRows): every pending change in one transaction. Rows the
    // database rejects are reported ("更新失败" with its reason) and nothing is written:
    // every change stays pending, so the user can correct it and save again. Then the
    // list is read again when the form asks for it.
    void BT_saveClick() override;
    void BT_cancelClick() override;

protected:
    void initButtonRights() override;
    QString taskCaption() const override;
};
