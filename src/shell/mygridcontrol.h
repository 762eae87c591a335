#pragma once
// The dialog "窗体格式控制": lists the form's grid fields with a tick each and shows
// or hides the caller's grid columns to match, for the open window only (nothing is
// written to the field definitions).
#include <QDialog>
#include <QPointer>
#include <QString>

class QPushButton;

namespace zx {
class Connection;
class DataGrid;
class DataSet;
} // namespace zx

class Tgridcontrol : public QDialog {
    Q_OBJECT
public:
    // Reads the definitions on the named connection (the program's `CN_main` by
    // default). Created with no owner and shown modally; it frees itself when closed.
    explicit Tgridcontrol(const QString& connectionName = QStringLiteral("CN_main"), QWidget* parent = nullptr);

    // --- Written by the opener before showing -------------------------------------
    int FormId = 0;
    int FormType = 0;   // not used
    int HeadFlag = 0;   // which field definitions are listed
    QPointer<zx::DataGrid> Grid;  // the caller's grid

    // --- Components ---------------------------------------------------------------
    zx::DataGrid* DBGridEh1 = nullptr;
    // The listed definitions (fieldid, fieldname, showongrid, ...); the ticks change
    // these in-memory rows only.
    zx::DataSet* client_format = nullptr;
    QPushButton* Button1 = nullptr; // "确认"

public slots:
    // Lists the definitions, each ticked when its column is shown (run when shown).
    void FormShow();
    // Shows and hides the caller's columns as ticked, then closes. A ticked field the grid
    // has no column for (a saved layout left it out) gets one at the end.
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_connectionName;
    bool m_shown = false;
};
