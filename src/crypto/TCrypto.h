#pragma once

#include "CryptoTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Base of the block cipher components. The input (a text, a byte array or a
// file) is copied into a 4096-byte data buffer and run through the block
// operation of the subclass according to CipherMode.
//
// Text is turned into bytes as UTF-8, for the key as for the input: ASCII
// text gives exactly its characters as bytes, and nothing else is lost.
//
// Modes: ECB and CBC pad the input with zero bytes to a whole number of
// blocks; CFB is full-block cipher feedback and keeps the input length. CBC
// and CFB start from IVector (its first BlockSize bytes, zero-filled when
// shorter) and carry their chaining state across calls made with keepKey set.
class TCrypto : public QObject
{
public:
    static constexpr int DataBufferSize = 4096;
    static constexpr int MaxBlockSize = 16;

    ~TCrypto() override;

    // The key bytes (write-only). The component keeps its own copy and
    // overwrites it with zero bytes when the key is replaced or discarded and
    // when the component is destroyed.
    void setKey(const QByteArray& key);
    void setKey(const QString& key);

    quint8 BlockSize() const { return m_blockSize; }

    TSourceType InputType = TSourceType::SourceString;
    QString InputFilePath;
    QString OutputFilePath;
    QString InputString;
    // Number of input bytes taken from InputArray; after an operation, the
    // number of output bytes in OutputArray.
    quint16 InputLength = 0;
    TCipherMode CipherMode = TCipherMode::ECBMode;
    QByteArray IVector;
    QByteArray InputArray;
    QByteArray OutputArray;

    // Unless keepKey is set, runs the key schedule (and loads IVector) first.
    // Throws ECryptError when the input exceeds the data buffer or InputArray,
    // or a file cannot be read or written.
    void Encipher(bool keepKey = false);
    // As Encipher; text input is never deciphered, so with SourceString this
    // does nothing.
    void Decipher(bool keepKey = false);

protected:
    TCrypto(quint8 blockSize, QObject* parent);

    virtual void EncipherBlock() = 0;   // the block buffer, in place
    virtual void DecipherBlock() = 0;
    virtual void InitKey() = 0;
    // Run the first InputLength bytes of the data buffer through the block
    // operation in place, padding first where the mode needs whole blocks.
    virtual void EncryptData();
    virtual void DecryptData();

    const QByteArray& keyBytes() const { return m_key; }
    void discardKey();
    quint8* blockBuffer() { return m_block; }

private:
    void run(bool encrypt, bool keepKey);
    void runFile(bool encrypt);
    void loadData(const char* bytes, int count);
    void loadIVector();
    void padToBlocks();
    void cfb(bool encrypt);

    const quint8 m_blockSize;
    QByteArray m_key;
    quint8 m_data[DataBufferSize] = {};
    quint8 m_block[MaxBlockSize] = {};
    quint8 m_chain[MaxBlockSize] = {};
    int m_cfbPos = 0;
};
