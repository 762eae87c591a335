/*
 * Builds the toolbar and row counter that the two function-report windows share. The constructor
 * adds "打开" and moves it to the place just after BT_find, so its click goes through run to the
 * subclass's openClicked. The counter is redrawn after every scroll and every open of
 * client_dttable.
 */
#include "templates/queries/FunctionReportFrame.h"

#include "platform/data/DataSet.h"
#include "shell/main.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

FunctionReportFrame::FunctionReportFrame(TemplateKind kind, Actions actions)
    : TemplateFrame(kind), m_actions(actions)
{
    BT_cancel->hide();
    BT_open = addToolButton("BT_open", QStringLiteral("打开"), 15);
    auto* bar = static_cast<QBoxLayout*>(ToolBar1->layout());
    bar->removeWidget(BT_open);
    bar->insertWidget(bar->indexOf(BT_find) + 1, BT_open);
    connect(BT_open, &QToolButton::clicked, this, [this] { run([this] { openClicked(); }); });
    client_dttable->on(zx::DataSetEvent::AfterScroll, [this](zx::DataSet&) { showRowCounter(); });
    client_dttable->on(zx::DataSetEvent::AfterOpen, [this](zx::DataSet&) { showRowCounter(); });
}

void FunctionReportFrame::addBuiltInActions()
{
    addBuiltInKeys({ActionMetaForm});
}

void FunctionReportFrame::Action1Execute(int tag)
{
    if (tag == ActionMetaForm) {
        runMetaForm();
        // Unless metaFormTagLinks is set, the meta-form key stops here and never looks up a link
        // row.
        if (!m_actions.metaFormTagLinks)
            return;
    }
    // A tag with no link row of that sortid does nothing.
    if (data_linktable->isActive() && data_linktable->locate(QStringLiteral("sortid"), tag))
        runLink(m_actions.linkResultRows);
}

void FunctionReportFrame::showRowCounter()
{
    if (!client_dttable || !client_dttable->isActive())
        return;
    Label1->setText(QStringLiteral("%1 / %2").arg(client_dttable->recNo()).arg(client_dttable->recordCount()));
}
