#ifndef TPAYLOADBUFFER_H
#define TPAYLOADBUFFER_H

#include <QtGlobal>

// A shared byte buffer holding one archive file read into memory. Copies
// share the bytes; the last one frees them.
class TPayloadBuffer
{
public:
    // size bytes from the C allocator; none (invalid) when size is not
    // above 0 or memory runs out.
    explicit TPayloadBuffer(long size);
    TPayloadBuffer(const TPayloadBuffer &other);
    TPayloadBuffer &operator=(const TPayloadBuffer &other);
    ~TPayloadBuffer();

    char *data() const;
    qint64 byteLength() const;
    bool isValid() const;

private:
    struct Shared {
        char *data;
        qint64 size;
        qint64 count;
    };
    void release();

    Shared *m_shared;
};

#endif // TPAYLOADBUFFER_H
