// The program entry: start-up sequence of the fee-office client.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel placeholder(QStringLiteral("Velmar物业收费 1.0A"));
    placeholder.resize(320, 120);
    placeholder.show();
    return app.exec();
}
