// A second, informative floor for the start-up figure: one window showing one
// line of text, so the font system's start-up is paid as a window with text
// must pay it.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Quib"));
    window.setObjectName(QStringLiteral("Floor"));
    window.show();
    return QApplication::exec();
}
