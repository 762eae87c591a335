#pragma once
// The box a statement shows when it runs more than about a second: what runs (the window
// it runs for), and 取消 where it may stop. While it shows, the windows are painted and the
// box answers, but no other timer fires: none runs SQL on the connection inside the statement.
#include "platform/db/LongStatement.h"

#include <QObject>
#include <QPointer>

class QDialog;

namespace zx {

class LongWorkBox : public QObject, public LongStatementWatcher {
public:
    LongWorkBox() = default;
    ~LongWorkBox() override;

    bool going(int ms, bool cancellable) override;
    void finished() override;

    // The box while it shows (object name "longWorkBox", its button "取消"), else nullptr.
    QDialog* box() const { return m_box; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QDialog> m_box;
    bool m_cancelled = false;
    bool m_serving = false;
};

// Puts the box in force for every connection opened from now on (at start-up).
void installLongWorkBox();

} // namespace zx
