#pragma once
// "过帐报警": the range rules of a form run over the rows of one document before it is
// confirmed. Each rule's query returns messages; a rule that stops makes its messages
// errors, and an error leaves only "取消". Without any message the dialog is never shown.
#include <QDialog>
#include <QPointer>

#include <functional>

class QPushButton;

namespace zx {
class Connection;
class DataGrid;
class DataSet;
} // namespace zx

class Tcheckpost : public QDialog {
    Q_OBJECT
public:
    // The longest message a line keeps; a longer one is cut there.
    static constexpr int MessageLength = 400;

    explicit Tcheckpost(zx::Connection& conn);

    // Written by the opener before Init.
    int FormId = 0;
    QString DocCode;
    QPointer<zx::DataSet> CheckRules; // the caller's rule rows (absent: no rules)
    QString CheckDocPost;             // the single-table form's text; uses no rules

    zx::DataSet* data_error = nullptr; // warnflag, errorflag, infomessage
    zx::DataGrid* DBGridEh1 = nullptr;
    QPushButton* BT_ok = nullptr;      // "确定"
    QPushButton* BT_exit = nullptr;    // "取消"

    // Runs the rules and fills the lines; a database error reaches the caller.
    void Init();
    bool hasLines() const;
    bool hasErrors() const;

    // Shows the dialog modally when it has lines; true when the confirmation may go on.
    // Tests put their own answer in place of the modal run.
    bool approve();
    static std::function<int(Tcheckpost&)>& modalRunner();

private:
    zx::Connection& m_conn;
};
