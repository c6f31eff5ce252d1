// The floor of the start-up figure: the least a Qt Widgets program does to
// show one window. Built like quib, in release mode with the same Qt.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("Floor"));
    window.show();
    return QApplication::exec();
}
