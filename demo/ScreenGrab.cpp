// Saves a picture of the whole screen of the current display: for the screenshots that scripts/run takes under
// a virtual display. Usage: screengrab FILE.png

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: screengrab FILE.png\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "screengrab: no screen\n");
        return 1;
    }
    const QPixmap picture = screen->grabWindow(0);
    if (picture.isNull() || !picture.save(args.at(1))) {
        std::fprintf(stderr, "screengrab: cannot save %s\n", qUtf8Printable(args.at(1)));
        return 1;
    }
    return 0;
}
