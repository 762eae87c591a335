#pragma once
// Saving, confirming, un-confirming and deleting the document a document window shows,
// for the two-table, three-table and single-table templates alike; what differs between
// them is one row of a table (LifecycleTraits). Every one of these is a transaction:
// on failure it rolls back, shows why, and the window is as after the last transaction
// that committed: unapplied edits stay, the code, stamps, CT and status as they were.
#include "templates/frame/DocumentHost.h"
#include "templates/frame/DocumentModel.h"

#include "platform/data/DataSet.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace zx {
class Connection;
class DataSet;
} // namespace zx

namespace doc {

// The message of a document that another window confirmed, deleted or saved meanwhile.
inline const QString ChangedByOthers = QStringLiteral("当前单据已经被其他用户修改，请刷新后重新录入");
// The message of a document that another window deleted meanwhile.
inline const QString DeletedByOthers = QStringLiteral("当前单据已经被其他用户删除");
// The message of a document whose accounting period is not open.
inline const QString PeriodNotOpen = QStringLiteral("当前期间未打开");
// The message of 取消 on a document that is not (only) confirmed: processed further, or
// never delivered.
inline const QString NotCancellable = QStringLiteral("单据已处理，不能取消确认");
// The message of 确认 on a document that is stored as confirmed already.
inline const QString NotConfirmable = QStringLiteral("单据已经确认，不能再次确认");

struct LifecycleTraits {
    TemplateKind kind;
    bool stampsDateTime = false; // stamps carry the time (else the date only)
    bool setsPreStatus = false;  // the first save sets docstatus to the entered status
    bool afterSaveProc = false;  // gform.DealAfterDocSave runs after the save
    bool savesDetail = false;    // detail rows take the code and are applied
    bool savesSubDetail = false; // sub-detail rows take the code and are applied first
    bool stepFilter = false;     // a posting step's filterstring narrows the rows it visits
    bool deletesDetail = false;  // "删单" deletes the detail rows itself
    bool numericTokens = false;  // a step's token outside quotes is a number, "&&" nothing
    bool cancelsEdits = false;   // "取消" drops the edits of the rows being edited (else un-confirms)
    bool cancelAsks = false;     // ... after the question "是否取消单据"
    // The open period a document's date must fall in: any period, one of the document's
    // company, or one of the form's period type.
    enum class Period { Any, OfCompany, OfDocType };
    Period period = Period::Any;
};
const LifecycleTraits& lifecycleTraits(TemplateKind kind);

// One posting step's text run for one visited row: with "!" the procedure named by the
// second piece, its arguments typed from INFORMATION_SCHEMA.PARAMETERS; otherwise SQL
// whose &field& tokens take the row's values as values (as the kind's traits read them).
void runStep(zx::Connection& conn, const QString& updatesql, const zx::DataSet& visited,
             TemplateKind kind = TemplateKind::Type05);
// Every step of the transaction group over the document's rows of each step's table.
void runSteps(zx::Connection& conn, TemplateKind kind, const QString& transgroupcode, const QString& doccode);
// gform.DealAfterDocSave over the header: a procedure and one argument per parameter
// (a header field's value, else the piece itself). Fewer pieces than parameters throw.
void dealAfterDocSave(zx::Connection& conn, const QString& text, const zx::DataSet& header);

// The commands on a document window.
class DocumentActions {
public:
    DocumentActions(DocumentHost& window, zx::DataSet* checkRules);

    // "保存": the checks, then the save in one transaction. True when saved.
    bool save();
    // "确认": the save as one transaction, the check dialog and the question, then the
    // posting steps, the log row and the status as a second. True when confirmed.
    bool confirm();
    // "取消" of the two-table document: a confirmed document goes back to unconfirmed,
    // its status and nothing else; an unconfirmed one keeps its status, loses its lines'
    // unsaved edits and has its header's saved as "保存" saves them, under the sums of its
    // stored lines; a never-saved one loses its edits. A document changed meanwhile is
    // said so and shown as stored.
    bool unconfirm();
    // "取消" of the three-table and single-table documents: the rows being edited lose
    // their edits; changes already posted stay until the next save or reload.
    bool cancelEdits();
    // "取消" as the kind's traits say: cancelEdits, or unconfirm on the two-table document.
    bool cancel();
    // "删单". Whether it succeeds or fails, the window then shows its current header row
    // with that document's own lines and status, read together (as stored, when refused).
    bool deleteDocument();

    // The required fields and the open period; the first failure's message. Sets the
    // period of a two-table document into its header.
    bool checksave();

private:
    struct Image;
    Image capture() const;
    void restore(const Image& image);
    bool hasHeader() const;
    // Whether a value of the current header row differs from the one read.
    bool headerChanged() const;
    // Runs `work` in one transaction; on failure rolls back, runs `recover` and shows
    // why: a database error under `failed` when the command says what failed itself; a
    // full disk as "磁盘已满，" and what it stopped (`failed`, else `stopped`), whichever
    // of the command's statements met it.
    bool transact(const std::function<void()>& work, const std::function<void()>& recover,
                  const QString& failed = {}, const QString& stopped = QStringLiteral("保存失败"));
    // The checks, then the save as one transaction.
    bool checkAndSave(bool logModified);
    void saveproc();
    // The open period holding the date (of the company for a three-table document, of
    // the form's period type for a single-table one).
    std::optional<QString> openPeriod(const QString& docdate, const QString& companyid) const;
    // Refuses a document that is no longer stored as this window read it.
    void checkStored();
    // What the database holds of the document as this window read it: the same, changed
    // (its status or change counter), or nothing.
    enum class Stored { AsRead, Changed, Gone };
    Stored stored();
    // Whether the document is still stored as read; if not, the window shows it as stored
    // and says why.
    bool stillAsRead();
    // Where the header has a change counter (CT): every kind's header table that has one
    // is guarded by it, so that no window saves over another's save.
    bool countsChanges() const;
    // After a refused command: the window drops its edits and shows the document as stored,
    // whole, as a fresh open would (header, lines, sub-lines, status, buttons, creator
    // line); one no longer stored leaves the window as its own "删单" would.
    void showStoredDocument();
    // After a refused save or confirm: see the definition.
    void afterRefusedSave(const Image& before);
    void requireOpenPeriod();
    void storeSumsOfStoredRows();
    void rereadRows();
    void requireStoredStatus(const std::function<bool(int)>& allowed, const QString& why);
    // Every data set of the document drops its pending edits, lines before header.
    void dropEdits();
    void startNewDocument();
    QString now() const;

    DocumentHost& w;
    QPointer<zx::DataSet> m_checkRules;
    const LifecycleTraits& t;
};

} // namespace doc
