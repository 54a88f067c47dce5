#pragma once
// The artwork the main window loads from its data directory. The program
// carries its own copy and puts it there when the file is missing, so an
// administrator can replace the picture and a fresh instance still has one.
#include <QString>

class ConsoleArtwork {
public:
    static constexpr const char* StripFile = "nas.bmp";
    // Writes the built-in strip to dataDir + "nas.bmp" unless a file is there.
    // False when it had to be written and could not be.
    static bool install(const QString& dataDir);
    // The built-in strip: nine frames of 200 by 139 pixels side by side.
    static QString builtInStrip() { return QStringLiteral(":/shell/nas.bmp"); }
};
