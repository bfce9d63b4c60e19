#ifndef FUZZINPUT_H
#define FUZZINPUT_H

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads a fuzzer's bytes as numbers and texts; past the end, zeros and
// empty texts.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_position >= m_size; }

    uint8_t byte() { return atEnd() ? 0 : m_data[m_position++]; }

    template <typename T>
    T number()
    {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char &b : bytes)
            b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // A length byte, then that many UTF-16 code units of two bytes each:
    // any text, NUL characters and lone surrogates included.
    QString text()
    {
        const int length = byte();
        QString result;
        for (int i = 0; i < length && !atEnd(); ++i)
            result += QChar(number<ushort>());
        return result;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_position = 0;
};

// All the bytes as UTF-16 code units (an odd last byte dropped).
inline QString utf16Text(const uint8_t *data, size_t size)
{
    QString text;
    text.resize(int(size / 2));
    std::memcpy(text.data(), data, size / 2 * 2);
    return text;
}

// The bytes as UTF-8, NUL bytes kept.
inline QString utf8Text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
}

#endif // FUZZINPUT_H
