// Crypto benchmark: prints raw times and "RATIO <name> <value>" lines.
//
// blowfish_vs_openssl: the stored form of 100,000 short values (key schedule,
// zero padding, ECB, hexadecimal text) against OpenSSL's Blowfish doing the
// same work, its key schedule included, on every value. Goal: at most 1.5.
//
// reencrypt_vs_plain_update: the password change re-encrypting 100,000 stored
// passwords (decipher under the old password, encipher under the new one,
// positioned update, one transaction) against the same positioned updates
// writing each value back unchanged, on a temporary SQLite database. Goal: at
// most 1.3.

#include "BenchSources.h"
#include "RawOdbcSession.h"
#include "StoredForm.h"
#include "THdbc.h"
#include "THenv.h"
#include "TPasswordReencryptor.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>
#pragma GCC diagnostic pop

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int ValueCount = 100000;
constexpr int Repeats = 2;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

QStringList shortValues()
{
    std::mt19937 random(42);
    QStringList values;
    values.reserve(ValueCount);
    for (int i = 0; i < ValueCount; ++i) {
        QString value;
        for (int n = std::uniform_int_distribution<int>(4, 20)(random); n > 0; --n)
            value += QChar(std::uniform_int_distribution<int>(33, 126)(random));
        values << value;
    }
    return values;
}

QString openSslStoredForm(const QString& value, const QByteArray& key)
{
    QByteArray data = value.toUtf8();
    data.append(QByteArray((8 - data.size() % 8) % 8, '\0'));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BF_KEY schedule;
    BF_set_key(&schedule, int(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    QByteArray out(data.size(), '\0');
    for (int i = 0; i < data.size(); i += 8)
        BF_ecb_encrypt(reinterpret_cast<const unsigned char*>(data.constData()) + i,
                       reinterpret_cast<unsigned char*>(out.data()) + i, &schedule, BF_ENCRYPT);
#pragma GCC diagnostic pop
    return QString::fromLatin1(out.toHex().toUpper());
}

template <typename Encrypt>
double timeOnce(const QStringList& values, std::vector<QString>& results, Encrypt encrypt)
{
    const auto start = Clock::now();
    for (int i = 0; i < values.size(); ++i)
        results[size_t(i)] = encrypt(values[i]);
    return seconds(Clock::now() - start);
}

bool blowfishFigure()
{
    const QStringList values = shortValues();
    const QString password = QStringLiteral("Db-Encryption-Pw");
    const QByteArray key = password.toUtf8();

    std::vector<QString> ours(size_t(values.size()));
    std::vector<QString> theirs(size_t(values.size()));
    // Alternating runs, best of each, so that other load on the machine
    // weighs on both sides alike.
    double ourTime = 0;
    double theirTime = 0;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        const double a = timeOnce(values, ours, [&](const QString& v) { return EncryptAttributeValue(v, password); });
        const double b = timeOnce(values, theirs, [&](const QString& v) { return openSslStoredForm(v, key); });
        ourTime = repeat == 0 ? a : std::min(ourTime, a);
        theirTime = repeat == 0 ? b : std::min(theirTime, b);
    }

    if (ours != theirs) {
        std::fprintf(stderr, "blowfish: the stored forms differ from OpenSSL's\n");
        return false;
    }
    std::printf("blowfish stored form, %d values: ours %.3f s, openssl %.3f s\n", ValueCount, ourTime, theirTime);
    std::printf("RATIO blowfish_vs_openssl %.3f\n", ourTime / theirTime);
    return true;
}

// 100,000 password rows of 9 to 14 characters, stored as plain text.
void addPasswordRows(const QString& dsn)
{
    RawOdbcSession session;
    session.connectDataSource(dsn, QString(), QString());
    session.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, AttOrder, ATTRequired) "
        "SELECT 'user' || i, 2, 'pw-' || i || '-' || (i * 7919 % 1000), 0, 1 FROM n")
                     .arg(ValueCount));
}

bool reencryptFigure()
{
    try {
        BenchSources sources;
        const QString dsn = sources.makeSqlite();
        BenchSources::installSchema(dsn);
        addPasswordRows(dsn);
        QObject dataModule;
        auto* env = new THenv(&dataModule);
        auto* dbc = new THdbc(&dataModule);
        dbc->SetDataSource(dsn);
        (void)env;

        const QString a = QStringLiteral("First-Db-Password");
        const QString b = QStringLiteral("Second-Db-Password");
        const auto timed = [&](const QString& from, const QString& to) {
            TPasswordReencryptor work(dbc);
            const auto start = Clock::now();
            if (!work.Run(from, to) || work.RowsWritten() != ValueCount)
                throw std::runtime_error("re-encryption failed: " + work.ErrorText().toStdString());
            return seconds(Clock::now() - start);
        };
        timed(QString(), a);  // the rows start out encrypted, as in use
        // Alternating runs, best of each: a to b and back again, against
        // rewriting the stored text as it is (no cipher at all).
        double reencrypt = 0;
        double plain = 0;
        for (int repeat = 0; repeat < Repeats; ++repeat) {
            const double r = repeat % 2 == 0 ? timed(a, b) : timed(b, a);
            const double p = timed(QString(), QString());
            reencrypt = repeat == 0 ? r : std::min(reencrypt, r);
            plain = repeat == 0 ? p : std::min(plain, p);
        }
        std::printf("password change, %d rows: re-encryption %.3f s, plain positioned updates %.3f s\n",
                    ValueCount, reencrypt, plain);
        std::printf("RATIO reencrypt_vs_plain_update %.3f\n", reencrypt / plain);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reencrypt: %s\n", e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = blowfishFigure();
    std::fflush(stdout);
    ok = reencryptFigure() && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
