// acctsvc: the RADIUS Accounting service program.
#include "RadiusServiceProgram.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RadiusServiceProgram(ServiceContract::Accounting).run(app.arguments().mid(1));
}
