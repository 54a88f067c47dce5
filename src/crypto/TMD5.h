#pragma once

#include "CryptoTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The MD5 message digest (RFC 1321) of a text (its UTF-8 bytes), a byte array
// or a file.
class TMD5 : public QObject
{
public:
    explicit TMD5(QObject* parent = nullptr);

    static constexpr int DigestSize = 16;

    TSourceType InputType = TSourceType::SourceString;
    QString InputFilePath;
    QString InputString;
    // Bytes taken from InputArray; set to the text's length for SourceString.
    qint32 InputLength = 0;
    QByteArray InputArray;
    // The 16 digest bytes after MD5_Hash.
    QByteArray OutputArray;

    // Throws ECryptError when InputLength does not fit InputArray or the file
    // cannot be read.
    void MD5_Hash();

    // The digest of bytes, for callers that need no component.
    static QByteArray Digest(const QByteArray& bytes);

    // A digest being computed, as a plain value: a caller that hashes many
    // messages with one prefix (a key) copies the context made over it.
    class Context {
    public:
        Context();
        void Update(const void* bytes, qint64 count);
        // The 16 digest bytes; the context is used up.
        void Final(quint8* digest);

    private:
        void transform(const quint8* block);

        quint32 m_state[4];
        quint64 m_length = 0;  // bytes digested so far
        quint8 m_buffer[64] = {};
    };

private:
    Context m_context;
};
