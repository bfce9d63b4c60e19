#include "tpayloadbuffer.h"

#include <cstdlib>

TPayloadBuffer::TPayloadBuffer(long size)
    : m_shared(static_cast<Shared *>(std::malloc(sizeof(Shared))))
{
    if (!m_shared)
        return;
    m_shared->data = size > 0 ? static_cast<char *>(std::malloc(size_t(size))) : nullptr;
    m_shared->size = m_shared->data ? size : 0;
    m_shared->count = 1;
}

TPayloadBuffer::TPayloadBuffer(const TPayloadBuffer &other)
    : m_shared(other.m_shared)
{
    if (m_shared)
        ++m_shared->count;
}

TPayloadBuffer &TPayloadBuffer::operator=(const TPayloadBuffer &other)
{
    Shared *shared = other.m_shared; // other may be this object
    if (shared)
        ++shared->count; // first: other may share this buffer
    release();
    m_shared = shared;
    return *this;
}

TPayloadBuffer::~TPayloadBuffer()
{
    release();
}

void TPayloadBuffer::release()
{
    if (m_shared && --m_shared->count == 0) {
        std::free(m_shared->data);
        std::free(m_shared);
    }
    m_shared = nullptr;
}

char *TPayloadBuffer::data() const
{
    return m_shared ? m_shared->data : nullptr;
}

qint64 TPayloadBuffer::byteLength() const
{
    return m_shared ? m_shared->size : 0;
}

bool TPayloadBuffer::isValid() const
{
    return byteLength() > 0;
}
