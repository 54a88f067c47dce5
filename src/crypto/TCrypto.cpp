/*
 * Drives a block cipher over a fixed data buffer. run loads the input from a string, a byte array
 * or a file, and derives the key and initial vector unless told to keep them. It then applies ECB,
 * CBC or CFB chaining around the subclass's EncipherBlock and DecipherBlock, which work on
 * m_block. m_chain carries the previous CBC cipher block or the CFB register between calls, so
 * keepKey continues a chain across inputs. Key bytes live in an unshared array that is zeroed on
 * discard and on destruction.
 */
#include "TCrypto.h"

#include "ECryptError.h"
#include "SecureZero.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

namespace {
ECryptError tooLong(int count)
{
    return ECryptError(QStringLiteral("The input of %1 bytes exceeds the cipher's %2-byte buffer.")
                           .arg(count)
                           .arg(TCrypto::DataBufferSize));
}
} // namespace

TCrypto::TCrypto(quint8 blockSize, QObject* parent)
    : QObject(parent)
    , m_blockSize(blockSize)
{
    // The buffer must hold whole blocks, so that padding never writes past it.
    Q_ASSERT(blockSize > 0 && blockSize <= MaxBlockSize && DataBufferSize % blockSize == 0);
}

TCrypto::~TCrypto()
{
    discardKey();
    secureZero(m_data, sizeof m_data);
    secureZero(m_block, sizeof m_block);
    secureZero(m_chain, sizeof m_chain);
}

void TCrypto::setKey(const QByteArray& key)
{
    // The old key is wiped before its buffer is replaced.
    discardKey();
    // A deep copy: this buffer is ours alone, so zeroing it reaches every copy.
    m_key = QByteArray(key.constData(), key.size());
}

void TCrypto::setKey(const QString& key)
{
    QByteArray bytes = key.toUtf8();
    setKey(bytes);
    // The UTF-8 temporary also held the key, so it is wiped too.
    secureZero(bytes);
}

void TCrypto::discardKey()
{
    secureZero(m_key);
    m_key.clear();
}

void TCrypto::Encipher(bool keepKey)
{
    run(true, keepKey);
}

void TCrypto::Decipher(bool keepKey)
{
    // A string source is only encrypted; deciphering it returns without touching OutputArray.
    if (InputType == TSourceType::SourceString)
        return;
    run(false, keepKey);
}

void TCrypto::run(bool encrypt, bool keepKey)
{
    // With keepKey, InitKey and the IV reload are skipped, so the key tables and chain state of
    // the previous call carry on.
    if (!keepKey) {
        InitKey();
        loadIVector();
    }
    switch (InputType) {
    case TSourceType::SourceFile:
        runFile(encrypt);
        return;
    case TSourceType::SourceString: {
        QByteArray bytes = InputString.toUtf8();
        const int count = int(bytes.size());
        // The UTF-8 copy is wiped before an oversize input throws, so the plain text does not
        // linger in it.
        if (count <= DataBufferSize)
            loadData(bytes.constData(), count);
        secureZero(bytes);
        if (count > DataBufferSize)
            throw tooLong(count);
        break;
    }
    case TSourceType::SourceByteArray:
        // InputLength chooses how many bytes of InputArray are processed, so it must be set
        // beforehand.
        if (InputLength > InputArray.size())
            throw ECryptError(QStringLiteral("The input length %1 exceeds the %2 bytes of the input array.")
                                  .arg(InputLength)
                                  .arg(InputArray.size()));
        loadData(InputArray.constData(), InputLength);
        break;
    }
    if (encrypt)
        EncryptData();
    else
        DecryptData();
    // InputLength now includes padding. For example, 5 input bytes in ECB or CBC come out as 8,
    // while CFB keeps 5.
    OutputArray = QByteArray(reinterpret_cast<const char*>(m_data), InputLength);
}

void TCrypto::loadData(const char* bytes, int count)
{
    if (count > DataBufferSize)
        throw tooLong(count);
    if (count > 0)
        std::memcpy(m_data, bytes, size_t(count));
    // count is at most DataBufferSize here, after the check above.
    InputLength = quint16(count);
}

// The file is processed in buffer-sized chunks; only a short last chunk is
// padded. Afterwards InputLength holds the length of the last chunk written.
// The output replaces its file only when complete: a failure leaves the old
// file, and output and input may be the same file.
void TCrypto::runFile(bool encrypt)
{
    QFile in(InputFilePath);
    if (!in.open(QIODevice::ReadOnly))
        throw ECryptError(QStringLiteral("Cannot open the input file \"%1\": %2").arg(InputFilePath, in.errorString()));
    QSaveFile out(OutputFilePath);
    if (!out.open(QIODevice::WriteOnly))
        throw ECryptError(QStringLiteral("Cannot create the output file \"%1\": %2").arg(OutputFilePath, out.errorString()));
    for (;;) {
        const qint64 got = in.read(reinterpret_cast<char*>(m_data), DataBufferSize);
        if (got < 0)
            throw ECryptError(QStringLiteral("Cannot read the input file \"%1\": %2").arg(InputFilePath, in.errorString()));
        if (got == 0)
            break;
        // got is at most DataBufferSize, the size of the read request.
        InputLength = quint16(got);
        if (encrypt)
            EncryptData();
        else
            DecryptData();
        // Padding may have grown InputLength, so a short final chunk is written padded to whole
        // blocks.
        if (out.write(reinterpret_cast<const char*>(m_data), InputLength) != InputLength)
            throw ECryptError(QStringLiteral("Cannot write the output file \"%1\": %2").arg(OutputFilePath, out.errorString()));
    }
    // The target is replaced only after every chunk was written. A throw before this point leaves
    // the QSaveFile uncommitted, so the old file stays.
    if (!out.commit())
        throw ECryptError(QStringLiteral("Cannot write the output file \"%1\": %2").arg(OutputFilePath, out.errorString()));
}

void TCrypto::loadIVector()
{
    std::memset(m_chain, 0, sizeof m_chain);
    // A shorter IV is zero-filled and a longer one is cut to the block size.
    std::memcpy(m_chain, IVector.constData(), size_t(qMin<qsizetype>(IVector.size(), m_blockSize)));
    // Zero makes cfb encipher the register before the first byte.
    m_cfbPos = 0;
}

void TCrypto::padToBlocks()
{
    // The buffer size is a multiple of the block size, so padding always fits.
    while (InputLength % m_blockSize != 0)
        m_data[InputLength++] = 0;
}

void TCrypto::EncryptData()
{
    if (CipherMode == TCipherMode::CFBMode) {
        cfb(true);
        return;
    }
    padToBlocks();
    // In ECB each block is enciphered alone; in CBC it is first XORed with the previous cipher
    // block, or with the IV for the first block.
    for (int offset = 0; offset < InputLength; offset += m_blockSize) {
        quint8* data = m_data + offset;
        if (CipherMode == TCipherMode::CBCMode) {
            for (int i = 0; i < m_blockSize; ++i)
                m_block[i] = data[i] ^ m_chain[i];
        } else {
            std::memcpy(m_block, data, m_blockSize);
        }
        EncipherBlock();
        std::memcpy(data, m_block, m_blockSize);
        if (CipherMode == TCipherMode::CBCMode)
            std::memcpy(m_chain, m_block, m_blockSize);
    }
}

void TCrypto::DecryptData()
{
    if (CipherMode == TCipherMode::CFBMode) {
        cfb(false);
        return;
    }
    padToBlocks();
    quint8 cipherText[MaxBlockSize];
    for (int offset = 0; offset < InputLength; offset += m_blockSize) {
        quint8* data = m_data + offset;
        // The cipher text is saved before data is overwritten, because the next CBC block is XORed
        // with it.
        std::memcpy(cipherText, data, m_blockSize);
        std::memcpy(m_block, data, m_blockSize);
        DecipherBlock();
        if (CipherMode == TCipherMode::CBCMode) {
            for (int i = 0; i < m_blockSize; ++i)
                data[i] = m_block[i] ^ m_chain[i];
            std::memcpy(m_chain, cipherText, m_blockSize);
        } else {
            std::memcpy(data, m_block, m_blockSize);
        }
    }
}

// Full-block cipher feedback: the register is enciphered whenever a block of
// it has been used, and each cipher-text byte is fed back into it.
void TCrypto::cfb(bool encrypt)
{
    for (int i = 0; i < InputLength; ++i) {
        if (m_cfbPos == 0) {
            std::memcpy(m_block, m_chain, m_blockSize);
            EncipherBlock();
            std::memcpy(m_chain, m_block, m_blockSize);
        }
        const quint8 in = m_data[i];
        const quint8 out = in ^ m_chain[m_cfbPos];
        // The register always takes the cipher-text byte: out when encrypting, in when decrypting.
        m_chain[m_cfbPos] = encrypt ? out : in;
        m_data[i] = out;
        // The position persists across calls, so CFB with keepKey continues in the middle of a
        // block. CFB needs no padding, so InputLength stays as it was.
        m_cfbPos = (m_cfbPos + 1) % m_blockSize;
    }
}
