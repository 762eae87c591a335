#pragma once
// The diagnostics window: an empty list that the print buttons of some templates show.
#include <QPointer>
#include <QWidget>

class QListWidget;

namespace Ui {
class Tdebugform;
}

class Tdebugform : public QWidget {
    Q_OBJECT
public:
    explicit Tdebugform(QWidget* parent = nullptr);
    ~Tdebugform() override;

    // Shows the window modeless and in front of the others, also when it is open already
    // behind them (the print buttons of the parameter-panel, category master-detail and
    // query-list windows).
    void showInFront();

    QListWidget* ListBox1;

private:
    Ui::Tdebugform* ui;
};

extern QPointer<Tdebugform> debugform;
