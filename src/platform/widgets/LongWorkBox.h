#pragma once
// The box a statement shows when it runs more than about a second: what runs (the window
// it runs for), and 取消 only where it may stop. While it shows, the windows are painted and the
// box answers, but no other timer fires: none runs SQL on the connection inside the statement.
#include "platform/db/LongStatement.h"

#include <QObject>
#include <QPointer>

class QDialog;
class QTimer;

namespace zx {

class LongWorkBox : public QObject, public LongStatementWatcher {
public:
    LongWorkBox() = default;
    ~LongWorkBox() override;

    bool going(int ms, bool cancellable) override;
    void finished() override;
    // 取消 stops the whole of the work it was pressed in: every read after it too, until
    // the program is back waiting for the user.
    bool stopped() override { return m_cancelled; }

    // The box while it shows (object name "longWorkBox", its button "取消"), else nullptr.
    // It shows from the first statement of a work that runs long until the program waits
    // for the user again.
    QDialog* box() const { return m_box; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void serve();
    void cancel();
    void untilWorkEnds();  // the box goes and 取消 is forgotten once the program waits again

    QPointer<QDialog> m_box;
    QTimer* m_workEnded = nullptr;  // fires once the program waits for the user again
    bool m_cancelled = false;
    bool m_serving = false;
};

// Puts the box in force for every connection opened from now on (at start-up).
void installLongWorkBox();

} // namespace zx
