#pragma once
// Calls the paging library's entry PowerPage: loads the library by path for
// this one call and unloads it after, as the console's pager test and the
// service's alarm do. PowerPage takes 14 zero-terminated texts (the tenth an
// error buffer of 255 bytes it fills on failure) and returns 0 on success.
#include <QString>

class TPagingLibrary {
public:
    // The file name looked for beside the program.
    static constexpr const char* FileName = "libpowerp32.so";

    struct Page {
        QString commPort, baudRate, initString, dialString, serviceNumber, pagerNumber;
        QString timeoutSeconds = QStringLiteral("60");
        QString message = QStringLiteral("RADIUS Server Alert, Attack Active!");
        QString logFile = QStringLiteral("pagerlog.txt");
        QString title = QStringLiteral("RADIUS Server");
        QString status = QStringLiteral("Testing Pager...");
        QString hint = QStringLiteral("Close Window to Cancel");
        QString flag = QStringLiteral("No");
    };

    enum class Outcome { Sent, NotLoaded, NoEntry, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString detail;  // the loader's or the library's text
    };

    // The library beside the running program.
    static QString DefaultPath();
    static Result Send(const QString& libraryPath, const Page& page);

    // The pager test's message box for a result: {text, caption}.
    static QString MessageText(const Result& r);
    static QString MessageCaption(const Result& r);
};
