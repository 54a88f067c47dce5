// authsvc: the RADIUS Authentication service program.
#include "RadiusServiceProgram.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RadiusServiceProgram(ServiceContract::Authentication).run(app.arguments().mid(1));
}
