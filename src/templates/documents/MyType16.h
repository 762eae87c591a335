#pragma once
// "单表明细": the single-table document window. One row of the form's hdtable, keyed by
// doccode, shown in a panel of editors that fills the window, with the document's
// commands; no detail rows and no previous or next document.
#include "templates/frame/DocumentFrame.h"

class Ttype16 : public DocumentFrame {
    Q_OBJECT
public:
    Ttype16();
    ~Ttype16() override;

    void Init() override;

private:
    void initRights();
};
