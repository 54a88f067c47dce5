// Program entry of the console.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarsh RADIUS Server"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quillmarsh RADIUS Server"));
    w.resize(651, 320);
    w.show();
    return app.exec();
}
