#pragma once
// The password window: sets a new password for the signed-in user.
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace Ui {
class TchangePass;
}

class TchangePass : public QWidget {
    Q_OBJECT
public:
    explicit TchangePass(QWidget* parent = nullptr);
    ~TchangePass() override;

    QLineEdit* Edit2;     // "输入新密码"
    QLineEdit* Edit3;     // "新密码重复"
    QPushButton* Button1; // "确认"
    QPushButton* Button2; // "退出"

public slots:
    // "确认": checks the two texts and stores the new password's hash.
    void Button1Click();
    // "退出": hides the window and changes nothing.
    void Button2Click();

private:
    Ui::TchangePass* ui;
};

extern QPointer<TchangePass> changePass;
