// The floor of the start-up figure: one window showing one label in the main
// window's font (Arial, 8 points), so the font system's start-up is paid as
// any window with text must pay it, and nothing more.
#include <QApplication>
#include <QFont>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Quib"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8);
    window.setFont(font);
    window.setObjectName(QStringLiteral("Floor"));
    window.show();
    return QApplication::exec();
}
