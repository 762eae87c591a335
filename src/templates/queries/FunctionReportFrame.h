#pragma once
// What the function report (type 18) and the summary (type 38) share: "打开" beside
// "查询", which runs the form's function into the grid; the row counter under the grid;
// the meta-form key as the one built-in action (no delete, no requery: "打开" runs
// again); and the link actions. Where the two differ, the Actions row says so.
#include "templates/frame/TemplateFrame.h"

class QToolButton;

class FunctionReportFrame : public TemplateFrame {
    Q_OBJECT
public:
    QToolButton* BT_open = nullptr; // "打开"

    // The meta-form key, else the link row of the tag.
    void Action1Execute(int tag) override;

protected:
    // How the link actions differ between the two windows.
    struct Actions {
        // The meta-form key also runs a link row that carries its tag.
        bool metaFormTagLinks = false;
        // A link action hands over the result rows too (else the parameter record only;
        // the link menu hands both over in either window).
        bool linkResultRows = true;
    };
    FunctionReportFrame(TemplateKind kind, Actions actions);

    // What "打开" runs.
    virtual void openClicked() = 0;
    void addBuiltInActions() override;
    // "row / rows" of the result under the grid.
    void showRowCounter();

private:
    Actions m_actions;
};
