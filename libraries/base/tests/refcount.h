#ifndef REFCOUNT_H
#define REFCOUNT_H

// The count of a counted object, read without changing it.
template <typename T>
long refCount(T *object)
{
    object->retain();
    return object->release();
}

#endif // REFCOUNT_H
