/*
 * Copies the text, null becoming empty, and prints it on construction.
 */
#include "tkivexception.h"

#include <cstdio>

TKivException::TKivException(const char *text)
    : m_message(text ? text : "")
{
    std::fputs(m_message.constData(), stdout);
}

TKivException::~TKivException() = default;
